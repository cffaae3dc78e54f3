/*
 * Turns an ExportDate into zero-padded text.
 */
#include "export/export_model.h"

#include <cstdio>

namespace koram {

std::string iso_date(const ExportDate& date) {
  // The remainders bound each field so the text fits; 2024, 3, 7 gives "2024-03-07".
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  return text;
}

}  // namespace koram
