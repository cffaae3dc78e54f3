#include "areas/list_view.h"

namespace koram {

list_view file_view;

}  // namespace koram
