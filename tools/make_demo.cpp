// make_demo: writes a small Kornath BBS to try KORAM on.
//
//   make_demo [--force] <dir> [<work dir>]
//
// <dir>/c is drive C and <dir>/cdrom drive D (KORAM_DRIVES='C=<dir>/c;D=<dir>/cdrom').
// The BBS directory C:\KO\ holds KONODE.DAT, KOFAREA.DAT, FA<n>.TXT and, in
// C:\KO\CDLISTS\, the list of the CD-ROM area; each area's files and
// KOFILES.BBS lie under C:\KO\FILES\. The work dir (default <dir>/work) gets
// KORAM.DAT and the external-area file koram.bbs; KORAM is started there.
//
// The lists are what a few years of a real board leave behind: header blocks
// in some areas, descriptions over several lines, entries whose file has
// gone, files nobody listed, sizes that no longer match, OFFLINE entries, real
// ZIP, LZH, ARJ and SDN archives carrying FILE_ID.DIZ or DESC.SDI, one area of
// 5,000 entries and a CD-ROM area spread over three directories. Everything
// comes from a fixed seed, so two runs write the same bytes (file dates are
// local times). Files other than archives are sparse: they have their listed
// size but take no room.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "areas/area_record_encode.h"
#include "config/configuration.h"
#include "filelist/filelist.h"
#include "filelist/header.h"
#include "platform/text.h"
#include "platform/text_reader.h"
#include "tools/demo_archive.h"

namespace koram::demo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t SEED = 0x4B4F52414D1994ULL;
constexpr int BIG_AREA_ENTRIES = 5000;
constexpr int CDROM_ENTRIES = 150;

// ------------------------------------------------------------------ randomness

// splitmix64: the same numbers on every machine, unlike the distributions of
// the standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool percent(int p) { return between(0, 99) < p; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }
  // Sizes spread evenly over the orders of magnitude between lo and hi.
  std::uint64_t size(std::uint64_t lo, std::uint64_t hi) {
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    const double s =
        std::exp(std::log(static_cast<double>(lo)) +
                 u * (std::log(static_cast<double>(hi)) - std::log(static_cast<double>(lo))));
    return static_cast<std::uint64_t>(s);
  }
  std::string bytes(std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(next() & 0xFF);
    return out;
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------- dates

struct Day {
  int year = 1995, month = 1, day = 1, hour = 12, minute = 0, second = 0;
  auto key() const { return std::tuple(year, month, day, hour, minute, second); }
  bool operator<(const Day& o) const { return key() < o.key(); }
};

Day random_day(Random& r, int first_year, int last_year) {
  static constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Day d;
  d.year = r.between(first_year, last_year);
  d.month = r.between(1, 12);
  int last = days_in[d.month - 1];
  if (d.month == 2 && d.year % 4 == 0) last = 29;
  d.day = r.between(1, last);
  d.hour = r.between(0, 23);
  d.minute = r.between(0, 59);
  d.second = r.between(0, 29) * 2;
  return d;
}

std::tm to_tm(const Day& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  t.tm_isdst = -1;
  return t;
}

std::time_t to_time(const Day& d) {
  std::tm t = to_tm(d);
  return std::mktime(&t);
}

// ---------------------------------------------------------------- the entries

// How an entry's description is laid out in the list.
enum class Layout {
  pieces_per_line,  // the first piece on the first line, one piece per continuation line
  two_per_line,     // two pieces on each line, behind line-break marks
  marks_in_line,    // every piece on the first line, behind line-break marks
  unmarked_long,    // one long first line without marks (wrapped when loaded)
};

// How the disk agrees with the entry.
enum class OnDisk { right, missing, wrong_size, offline };

struct Entry {
  std::string name;
  std::uint64_t size = 0;  // as listed; the file's size when it is right
  Day date;
  std::vector<std::string> pieces;
  Layout layout = Layout::pieces_per_line;
  OnDisk disk = OnDisk::right;
  std::string dir;                   // DOS directory that holds the file
  std::optional<std::string> bytes;  // real contents; sparse otherwise
  std::uint64_t disk_size = 0;       // for a wrong size
  Day disk_date;                     // for a wrong size
};

// A file on disk that the list does not name.
struct Loose {
  std::string name;
  std::string dir;
  std::uint64_t size = 0;
  Day date;
  std::optional<std::string> bytes;
};

enum class Header { none, standard, banner };

struct Area {
  area_record_values record;
  Header header = Header::none;
  std::vector<std::string> banner;
  std::vector<Entry> entries;
  std::vector<Loose> loose;
  std::string list_file;                  // DOS path of the list
  std::vector<std::string> further_dirs;  // lines of FA<n>.TXT
  bool has_list = true;
};

struct ExternalArea {
  std::string description_line;  // as written to koram.bbs
  std::string dir_line;
  std::string list_line;
  Area area;
};

// Breaks a description into pieces of at most 44 characters at blanks; a '|'
// forces a break.
std::vector<std::string> split_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) bar = text.size();
    std::string_view part = text.substr(start, bar - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    while (part.size() > PIECE_MAX) {
      std::size_t cut = part.rfind(' ', PIECE_MAX);
      if (cut == std::string_view::npos || cut == 0) cut = PIECE_MAX;
      pieces.emplace_back(part.substr(0, cut));
      part.remove_prefix(cut);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    }
    if (!part.empty()) pieces.emplace_back(part);
    start = bar + 1;
  }
  return pieces;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string size_column(const Entry& e) {
  return e.disk == OnDisk::offline ? std::string("  OFFLINE") : format_size_text(e.size);
}

// The entry's lines as the BBS writes them, each ending in a newline.
std::vector<std::string> entry_lines(const Entry& e) {
  std::string first =
      padded(e.name, NAME_WIDTH) + size_column(e) + "  " + date_text(to_tm(e.date)) + "  ";
  std::vector<std::string> lines;
  const std::vector<std::string>& p = e.pieces;
  if (p.empty()) {
    while (!first.empty() && first.back() == ' ') first.pop_back();
    lines.push_back(first);
  } else {
    switch (e.layout) {
      case Layout::pieces_per_line:
        lines.push_back(first + p[0]);
        for (std::size_t i = 1; i < p.size(); ++i) lines.push_back(LINE_BREAK_MARK + p[i]);
        break;
      case Layout::two_per_line:
        first += p[0];
        if (p.size() > 1) first += LINE_BREAK_MARK + p[1];
        lines.push_back(first);
        for (std::size_t i = 2; i < p.size(); i += 2) {
          std::string line = LINE_BREAK_MARK + p[i];
          if (i + 1 < p.size()) line += LINE_BREAK_MARK + p[i + 1];
          lines.push_back(line);
        }
        break;
      case Layout::marks_in_line:
        first += p[0];
        for (std::size_t i = 1; i < p.size(); ++i) first += LINE_BREAK_MARK + p[i];
        lines.push_back(first);
        break;
      case Layout::unmarked_long:
        first += p[0];
        for (std::size_t i = 1; i < p.size(); ++i) first += ' ' + p[i];
        lines.push_back(first);
        break;
    }
  }
  for (std::string& line : lines) line += '\n';
  return lines;
}

std::uint64_t listed_total(const Area& a) {
  std::uint64_t total = 0;
  for (const Entry& e : a.entries) total += e.disk == OnDisk::offline ? 0 : e.size;
  return total;
}

// --------------------------------------------------------------- catalogue

struct Item {
  const char* name;
  const char* text;
  char archive = 0;  // 'z' ZIP, 'l' LZH, 'a' ARJ: a real archive with FILE_ID.DIZ
  int year = 0;      // the year the name or text gives away; else any of the area's
};

const std::vector<Item> UTILS = {
    {"DIRMAG31.ZIP",
     "Directory Magic v3.1 - colour directory lister with file descriptions, sorting by any field "
     "and a built-in viewer. Shareware.",
     'z'},
    {"SWEEP22.ZIP",
     "Disk Sweep 2.2: finds and removes duplicate files across several drives. Fast and small."},
    {"QCACHE14.ZIP",
     "QuickCache 1.4 - tiny disk cache for XT and AT machines, uses EMS or XMS memory, loads "
     "high."},
    {"UNDEL50.ARJ",
     "Undelete Pro 5.0|Recovers erased files on FAT12 and FAT16 disks, even after a defragmenter "
     "has run.",
     'a'},
    {"MEMINF20.ZIP",
     "MemInfo 2.0 - shows conventional, UMB, EMS and XMS memory use with a map of every TSR."},
    {"FBACK12.LZH", "FastBack-up 1.2, a simple floppy backup program with compression and verify.",
     'l'},
    {"TREEED21.ZIP",
     "TreeEd v2.1 - visual directory tree editor: graft, prune, rename and move whole branches."},
    {"CLKSET10.ZIP", "ClockSet 1.0 sets the PC clock from a time service through your modem."},
    {"ZCOPY35.ZIP", "ZCopy 3.5 - XCOPY replacement with verify, resume and progress bars."},
    {"VSIG9606.ZIP",
     "Virus scanner signature update for June 1996. Detects 7,400 viruses. Replace your old SIG "
     "file with this one.",
     0, 1996},
    {"KEYBX11.ZIP",
     "KeybX 1.1 - keyboard enhancer: larger type-ahead buffer, repeat rate control and a command "
     "line history."},
    {"PATHED13.ZIP", "PathEd 1.3 edits the PATH in AUTOEXEC.BAT with a menu."},
    {"HEXV20.ZIP",
     "HexView 2.0 - hex file viewer and byte editor, handles files larger than 640K."},
    {"FNDUP10.ARJ", "FindDup 1.0 lists duplicate files by name, size or contents."},
    {"SYSMON30.ZIP",
     "System Monitor 3.0: CPU speed, disk transfer rate, video memory test and an IRQ map, all on "
     "one screen."},
    {"BOOTMN22.ZIP",
     "BootMenu 2.2 - choose between several CONFIG.SYS setups at boot time. Works with DOS 5 and "
     "6."},
    {"ATTRIB2.ZIP", "Attrib 2 - set and clear the attributes of whole directory trees."},
    {"DSKLBL11.ZIP", ""},
    {"COMPR103.ZIP",
     "Compare 1.03 compares two files or two directories and shows the differences side by side."},
};

const std::vector<Item> GAMES = {
    {"DUNGN12.ZIP",
     "Dungeon of Kalmar v1.2 - a rogue-like adventure with 40 levels, 120 monsters and ANSI "
     "graphics. Save anywhere."},
    {"SPCWAR20.ZIP",
     "Space Warlords 2.0: turn based space conquest for 1 to 4 players on one PC. VGA graphics and "
     "Sound Blaster music."},
    {"KCHESS40.ZIP",
     "Knight Chess 4.0, chess program with 12 levels, an opening book of 8000 moves and game "
     "replay."},
    {"TETRIX11.ZIP", "Tetrix 1.1 - falling blocks with a two player mode and a high score table."},
    {"MAZE3D.ZIP", "3D Maze Runner - find the exit before the time runs out. EGA/VGA."},
    {"PGOLF95.ZIP", "Pocket Golf '95, nine holes of mini golf with realistic ball physics.", 0,
     1995},
    {"PINBAL22.ZIP", "Pinball Frenzy 2.2 - four tables, multi ball, VGA 256 colours, needs a 386."},
    {"SOLIT30.ZIP",
     "Solitaire Collection 3.0 - Klondike, FreeCell, Spider and 20 more patience games."},
    {"BLKJAK15.ZIP", "Blackjack 1.5 with a card counting trainer."},
    {"TANKS10.ARJ",
     "Tank Battle 1.0: artillery duel on random hills, up to 6 players, wind and 10 weapons."},
    {"RACER20.ZIP", "Street Racer 2.0 - top down racing, 8 tracks, split screen."},
    {"WORDGM11.ZIP", "Word Master 1.1 - word finding game with a 60,000 word dictionary."},
    {"EMPIRE13.ZIP",
     "Empire Builder 1.3 - medieval strategy: build castles, raise armies and conquer 30 "
     "provinces."},
    {"CRSWRD40.ZIP",
     "Crossword Maker 4.0 builds and prints crossword puzzles from your own word lists."},
    {"BRKBST21.ZIP", "Brick Buster 2.1 - break-out clone, 50 levels plus a level editor."},
    {"TRIVIA96.ZIP", "Trivia Night 96, 3,000 questions in 12 categories, up to 8 players.", 0,
     1996},
    {"LOSTMINE.ZIP",
     "The Lost Mine, a text adventure in the classic style. Solve it without hints!"},
    {"FLIGHT25.ZIP",
     "Flight Trainer 2.5 - learn instrument flying: ILS approaches, holding patterns and VOR "
     "navigation."},
    {"MINESW30.ZIP", "Mine Sweeper 3.0 for DOS with mouse support and custom board sizes."},
};

const std::vector<Item> GRAPHICS = {
    {"PICVU61.ZIP",
     "PicView 6.1 - GIF, PCX, BMP, TGA and JPEG viewer with slide shows. Supports most Super VGA "
     "cards."},
    {"GIFCNV20.ZIP",
     "GIF Converter 2.0 converts between GIF, PCX, BMP and IFF, with dithering and scaling."},
    {"PAINT32.ZIP",
     "PixPaint 3.2 - 256 colour paint program: brushes, fills, zoom and text in several fonts."},
    {"RAYTR14.ZIP",
     "RayTrace 1.4 - scene description language ray tracer, writes 24 bit TGA images. Sample "
     "scenes included."},
    {"FRACT30.ZIP",
     "FractalZoom 3.0 - Mandelbrot and Julia sets, real time zooming and colour cycling."},
    {"JPEGV11.ZIP", "JPEG View 1.1 for DOS, a fast decoder for the 386 and up."},
    {"ICONED12.ZIP", "Icon Editor 1.2 for Windows 3.1 icons and cursors."},
    {"CLIPRT01.ZIP", "Clip art collection volume 1: 150 black and white PCX images of animals."},
    {"CLIPRT02.ZIP", "Clip art collection volume 2: 120 PCX images of holidays and celebrations."},
    {"PPFONT10.ZIP", "25 bitmap fonts for PixPaint and other paint programs."},
    {"SCRCAP20.ZIP",
     "ScreenCap 2.0 - capture text and graphic screens to PCX files with a hot key."},
    {"MORPH11.ZIP",
     "Morpher 1.1 - morph one picture into another and save the frames as an FLI animation."},
    {"ANIPLY15.ZIP", "FLI/FLC animation player with sound support."},
    {"PLOT3D10.ZIP", "Plot3D 1.0 plots functions of two variables as rotating wire frames."},
};

const std::vector<Item> DOORS = {
    {"DRAGLR40.ZIP",
     "Dragon Lair Legends v4.0 - the fantasy door game: fight in the forest, flirt at the inn, "
     "slay the dragon. FOSSIL or internal comm routines.",
     'z'},
    {"SPTRAD21.ZIP", "Space Trader 2.1, space trading door, multi node, inter-BBS score exchange."},
    {"CASINO12.ZIP", "Casino Night door 1.2: blackjack, slots and poker for your callers."},
    {"ONELNR30.ZIP",
     "One-Liners door 3.0 - callers leave a line for the next caller, with ANSI colour and a word "
     "filter."},
    {"BBSLST20.ZIP",
     "BBS List door 2.0 keeps a list of local boards that callers can add to and search."},
    {"TOPTEN15.ZIP",
     "Top Ten 1.5 - bulletin generator for top uploaders, downloaders and posters."},
    {"DORFRM61.ZIP",
     "Door Frame 6.1 - door programming kit for C and Pascal, with drop file readers for all major "
     "BBS types."},
    {"FOSSIL52.ZIP", "FOSSIL driver 5.2 for 16550 UARTs, locked port speeds up to 115,200."},
    {"QUIZDR11.ZIP", "Quiz door 1.1, a daily trivia contest with monthly winners."},
    {"MATCHD10.ZIP", "Matchmaker door 1.0 - personals and questionnaires for your callers."},
    {"VOTEDR22.ZIP", "Voting booth door 2.2 with up to 50 questions and charts of the results."},
    {"LOTTRY10.ARJ", "Lottery door 1.0 - a daily draw with jackpots in time credits."},
    {"ANSIMN30.ZIP", "ANSI Menu Maker 3.0 draws menus for your board."},
    {"MAILPK22.ZIP",
     "Mail Packer door 2.2 - offline mail in QWK format, with replies and netmail."},
};

const std::vector<Item> PROG = {
    {"CLIB30.ZIP",
     "C Library 3.0 - 300 functions for windows, menus, mouse, serial ports and strings. Source "
     "included."},
    {"PASUNI12.ZIP", "Turbo Pascal units: fast screen writes, XMS, EMS and long strings. Source."},
    {"ASMTUT.ZIP",
     "Assembly tutorial in 12 chapters, from registers to TSR programs, with examples for MASM and "
     "TASM."},
    {"QBLIB20.ZIP", "QuickBASIC library 2.0 - mouse, SVGA, sound and file routines."},
    {"CXXREF.ZIP",
     "C++ quick reference, a printable 20 page summary of the language and its library."},
    {"MAKE38.ZIP",
     "Make 3.8 for DOS builds programs from makefiles and handles long command lines through "
     "response files."},
    {"SORTSR10.ZIP",
     "Sorting algorithms in C: quick, heap, merge, shell and radix sort with timings."},
    {"XFERSRC.ZIP",
     "XMODEM, YMODEM and ZMODEM protocol source code in C for your own comm programs."},
    {"GRXLIB11.ZIP",
     "Graphics library 1.1 for Mode 13h and Mode X, sprites and palette fades. With demos."},
    {"SYMDBG20.ZIP", "Debugger 2.0 - symbolic debugger for small and medium model programs."},
    {"PKTDRV11.ZIP", "Packet driver collection 11 for most network cards."},
    {"FORTH83.ZIP", "Forth 83 system with editor and assembler."},
    {"GCC32DOS.ZIP", "32 bit GCC port for DOS with a DPMI extender, needs a 386 and 8 MB.", 0,
     1999},
    {"LEXYAC12.ZIP", "Lexer and parser generators for DOS, with a calculator example."},
};

const std::vector<Item> TEXT = {
    {"NET_HIST.TXT", "A history of the amateur BBS networks, 1984 to 1995.", 0, 1995},
    {"MODEMFAQ.ZIP", "Modem FAQ: AT commands, S registers and init strings for 40 modems."},
    {"ZINE9501.ZIP", "Kornath Zine, January 1995 issue: BBS news, reviews and the sysop interview.",
     0, 1995},
    {"ZINE9502.ZIP", "Kornath Zine, February 1995: modem buyer's guide, door game reviews.", 0,
     1995},
    {"ZINE9503.ZIP", "Kornath Zine, March 1995: the great echomail debate.", 0, 1995},
    {"RECIPES.ZIP", "Collection of 500 recipes in plain text, sorted by course."},
    {"HAMRADIO.TXT", "Getting started in amateur radio, packet radio and BBS forwarding."},
    {"SYSOPGDE.ZIP",
     "The new sysop's guide: choosing software, setting up areas, handling callers."},
    {"ANSIART1.ZIP", "ANSI art pack #1 from local artists, 30 screens."},
    {"ASTRONMY.TXT",
     "Astronomy for beginners: what to see in the night sky each month of the year, with star "
     "charts drawn in text and a glossary."},
    {"LAWS.TXT", "Murphy's laws and other laws of computing."},
    {"FICTION1.ZIP", "Short science fiction stories by BBS users, volume 1."},
    {"PHONELST.ZIP", "Local BBS phone list, updated monthly."},
    {"GLOSSARY.TXT", "Computer glossary: 1,200 terms from ANSI to Zmodem."},
};

const std::vector<Item> MUSIC = {
    {"MODPLY26.ZIP",
     "MOD Player 2.6 - plays MOD, S3M and MTM files through Sound Blaster, GUS or the PC speaker."},
    {"TRACKR15.ZIP", "Tracker 1.5 - compose 4 and 8 channel MOD music, sample editor included."},
    {"SPACEMOD.ZIP", "Space Journey, a 6 minute MOD by a local composer."},
    {"MIDISEQ2.ZIP", "MIDI sequencer 2.0 with 16 tracks, step editor and GM patch names."},
    {"DRUMS1.ZIP", "Drum samples pack 1: 60 8-bit WAV drum hits."},
    {"WAVED10.ZIP", "WaveEdit 1.0 - record, edit and play WAV files."},
    {"S3MPACK3.ZIP", "S3M pack #3, ten tunes from the 1995 demo party.", 0, 1995},
    {"CDPLAY12.ZIP", "CD audio player for DOS, with track programming."},
    {"GUITAR.ZIP", "Guitar chords and tabs for 200 songs, plain text."},
    {"VOCMIX11.ZIP", "VOC mixer 1.1 mixes up to 8 VOC files into one."},
    {"MIDIFLS1.ZIP", "MIDI file collection 1: 80 classical pieces."},
};

const std::vector<Item> WINDOWS = {
    {"ZIPSHL12.ZIP",
     "ZipShell 1.2 for Windows - drag and drop archive manager for ZIP, ARJ and LZH files."},
    {"TCPST21.ZIP", "TCP/IP stack 2.1 for Windows 3.1 with dialer and PPP/SLIP support."},
    {"WALLPR01.ZIP", "Windows wallpapers volume 1: 20 BMP images at 640x480 and 800x600."},
    {"SCRNSV30.ZIP", "Screen saver pack 3.0: fish tank, starfield, clocks and 9 more."},
    {"TTFONT95.ZIP", "50 TrueType fonts for Windows 95.", 0, 1995},
    {"NOTEPL10.ZIP",
     "NotePad Plus 1.0 - text editor for Windows with tabs, search across files and line numbers."},
    {"ICONS400.ZIP", "400 icons for Windows program groups."},
    {"TWOPNL20.ZIP", "Two-panel file manager for Windows 95 and NT.", 0, 1996},
    {"TELNT32.ZIP", "32 bit telnet client for Windows 95 with ANSI and Zmodem.", 0, 1996},
    {"ASTORM10.ZIP", "Asteroid Storm - DirectX arcade game for Windows 98, ME and XP.", 0, 2002},
    {"UNZIP32.ZIP", "Command line unzipper for Win32, supports long file names."},
    {"IRCWIN26.ZIP", "IRC client for Windows 3.1 and 95."},
};

const std::vector<Item> OS2 = {
    {"OS2FM20.ZIP", "File manager for OS/2 Warp, PM interface with drag and drop."},
    {"OS2TRM11.ZIP", "OS/2 terminal program with Zmodem, 32 bit."},
    {"REXXTL10.ZIP", "REXX tools: 40 REXX scripts for OS/2 sysops."},
    {"OS2BBS15.ZIP", "Multi node BBS host for OS/2, native 32 bit."},
    {"WRPFIX1.ZIP", "Warp 3 fix-up notes and a list of patches.", 0, 1995},
    {"PMVIEW13.ZIP", "Image viewer for Presentation Manager."},
    {"GALDEF2.ZIP", "Galaxy Defender - arcade game for OS/2 PM."},
    {"RTLIB09.ZIP", "32 bit runtime libraries for ported Unix tools under OS/2."},
    {"OS2INI12.ZIP", "INI file editor for OS/2."},
};

const std::vector<Item> AMIGA = {
    {"AMIMOD1.LHA", "Amiga MOD collection 1, 15 modules."},
    {"WBENCH3.LHA", "Workbench 3 backdrops and icons."},
    {"AMICOMM.LZH", "Terminal program for the Amiga with Zmodem and ANSI.", 'l'},
    {"AMIGAME1.LHA", "Space shooter for the A500, needs 1 MB."},
    {"AMIEMU.ZIP", "Amiga emulator for DOS, needs a Kickstart ROM image (not included)."},
    {"AMIDISK.LHA", "Disk utilities for AmigaDOS: copy, repair, format."},
    {"DEMOPK93.LHA", "Demo scene pack 1993: the best Amiga demos of the year.", 0, 1994},
    {"AMIASM.LZH", "Assembler for the 68000 with tutorials."},
};

const std::vector<Item> NEWUP = {
    {"WXSTAT12.ZIP",
     "Weather Station 1.2 - reads a serial weather station and writes an ANSI bulletin."},
    {"NODEMN30.ZIP", "Node Monitor 3.0 shows who is on which node, with chat paging."},
    {"QWKRD40.ZIP", "QWK reader 4.0 for Windows XP."},
    {"BBSAD04.ANS", "Kornath Demo BBS advert, ANSI, 2004.", 0, 2004},
    {"NLDIFF.ZIP", "Nodelist difference for this week."},
};

const std::vector<Item> STASH = {
    {"KOBACK.ZIP", "Backup of the BBS configuration and the user base, weekly.", 'z'},
    {"USERS.LST", "Exported user list with security levels."},
    {"REGKEYS.TXT", "Registration keys of the door games."},
    {"KOFAREA.OLD", "KOFAREA.DAT from before the CD-ROM was added."},
    {"NEWSLTR.TXT", "Draft of the next newsletter."},
    {"LOGS0304.ZIP", "Caller logs, March and April 2004.", 0, 2004},
};

const std::vector<Item> FIDO = {
    {"NODELIST.Z17", "Weekly nodelist, day 17."},
    {"NODEDIFF.A24", "Nodelist difference, day 24."},
    {"FNEWS42.ZIP", "FidoNews volume 21, number 42."},
    {"INFOPK04.ZIP", "Zone information pack 2004.", 0, 2004},
    {"TICFIX12.ZIP", "TIC processor fix for long descriptions."},
};

// Pools for the generated areas.
const std::vector<std::string> WORDS_A = {
    "Disk",  "File",  "Quick",  "Power",  "Super", "Mega",  "Star",  "Turbo",  "Easy", "Smart",
    "Net",   "Text",  "Data",   "Word",   "Menu",  "Mail",  "Fax",   "Time",   "Task", "Color",
    "Sound", "Print", "Label",  "Calc",   "Font",  "Tree",  "Key",   "Screen", "Memo", "Note",
    "Card",  "Space", "Dragon", "Castle", "Maze",  "Wave",  "Byte",  "Code",   "Host", "Door",
    "Node",  "Link",  "Port",   "Phone",  "Money", "Stock", "Chart", "Photo",  "Game", "Race"};
const std::vector<std::string> WORDS_B = {
    "Master", "Manager", "Tool",  "Kit",   "Pro",     "Plus",   "View", "Edit",  "Find", "Sort",
    "Lock",   "Guard",   "Check", "Maker", "Writer",  "Runner", "Wars", "Quest", "Base", "Term",
    "Pad",    "Book",    "Mate",  "Wiz",   "Tracker", "Deluxe", "Lite", "Link",  "Zap",  "Shell"};
const std::vector<std::string> WHAT_DOS = {"disk catalogue program",
                                           "file finder for all drives",
                                           "full screen text editor",
                                           "spreadsheet with graphs",
                                           "address book and dialer",
                                           "label printer",
                                           "appointment calendar with alarms",
                                           "loan and mortgage calculator",
                                           "menu system for DOS",
                                           "hard disk optimiser",
                                           "file encryption utility",
                                           "directory size reporter",
                                           "batch file enhancer",
                                           "printer spooler",
                                           "serial port monitor",
                                           "cheque book manager",
                                           "recipe database",
                                           "family tree program",
                                           "typing tutor",
                                           "unit converter",
                                           "phone bill analyser",
                                           "screen blanker",
                                           "archive converter",
                                           "mail merge utility"};
const std::vector<std::string> WHAT_GAMES = {
    "arcade space shooter", "adventure game",    "card game collection",
    "board game",           "role playing game", "strategy war game",
    "puzzle game",          "racing game",       "flight simulator",
    "pinball game",         "word game",         "trivia quiz",
    "platform game",        "golf simulation",   "mah-jongg tiles game"};
const std::vector<std::string> WHAT_WINDOWS = {
    "Windows screen saver",   "Windows icon collection",  "Windows text editor",
    "Windows file manager",   "Windows clipboard viewer", "Windows font installer",
    "Windows task bar clock", "Windows image viewer",     "Windows disk cleaner",
    "Windows mail client",    "Windows uninstaller"};
const std::vector<std::string> FEATURES = {"With mouse support.",
                                           "For DOS 3.3 and up.",
                                           "Runs from a floppy.",
                                           "Full source code included.",
                                           "The registered version has more levels.",
                                           "Needs VGA and 2 MB of memory.",
                                           "Supports the Sound Blaster.",
                                           "With on-line help.",
                                           "Network aware.",
                                           "Shareware, $15 to register.",
                                           "Freeware.",
                                           "Fixes the bugs of the last release.",
                                           "German and English versions.",
                                           "Multitasker friendly.",
                                           "Hot key pop-up TSR.",
                                           "Prints on Epson and HP LaserJet.",
                                           "ANSI colour.",
                                           "Tested under Windows 95.",
                                           "Small and fast, written in assembler.",
                                           "Includes a tutorial.",
                                           "Configurable colours.",
                                           "Works with DESQview and OS/2 boxes.",
                                           "Upgrade from the previous version.",
                                           "Year 2000 ready."};
const std::vector<std::string> AUTHORS = {
    "Hal Ostrander", "Mira Kovacs",  "J. P. Lindqvist",    "Softworks of Kornath",
    "Ron Delacroix", "Ute Brandner", "Tallgrass Software", "Sam Ekwueme"};

// ------------------------------------------------------------ building areas

std::string dos_name(std::string_view base, std::string_view ext) {
  std::string s = std::string(base.substr(0, 8)) + "." + std::string(ext);
  upper_case(s);
  return s;
}

// A short name for a product word: the word itself when it fits, else its
// first letter and consonants, else its first n letters.
std::string abbreviation(std::string_view word, std::size_t n) {
  if (word.size() <= n) return std::string(word);
  std::string out(1, word[0]);
  for (std::size_t i = 1; i < word.size() && out.size() < n; ++i) {
    const char c = ascii_lower(word[i]);
    if (std::string_view("aeiou").find(c) == std::string_view::npos) out += word[i];
  }
  return out.size() < n ? std::string(word.substr(0, n)) : out;
}

// The description of an archive as its FILE_ID.DIZ carries it: short lines
// with CR LF.
std::string diz_text(const std::vector<std::string>& pieces, const Day& date, Random& r) {
  std::string out;
  for (const std::string& p : pieces) out += p + "\r\n";
  out += "(c) " + std::to_string(date.year) + " " + r.pick(AUTHORS) + "\r\n";
  return out;
}

std::string filler_program(Random& r, std::string_view name) {
  std::string body = "MZ";
  body += r.bytes(static_cast<std::size_t>(r.between(1500, 6000)));
  body += "\r\n";
  body += name;
  return body;
}

bool make_archive(const std::string& name, char kind, const std::vector<archive_member>& members,
                  const Day& date, std::string& bytes, std::string& err);

// An area from a hand-written catalogue: dates within the years given, one
// entry of each kind of fault, and a few files that the list does not name.
Area catalogued(Random& r, area_record_values record, Header header, const std::vector<Item>& items,
                int first_year, int last_year, std::uint64_t size_lo, std::uint64_t size_hi,
                bool sort_by_date, std::string& err) {
  Area a;
  a.record = std::move(record);
  a.header = header;
  const std::string dir = a.record.download_path;
  for (const Item& item : items) {
    Entry e;
    e.name = item.name;
    e.date =
        item.year != 0 ? random_day(r, item.year, item.year) : random_day(r, first_year, last_year);
    e.size = r.size(size_lo, size_hi);
    e.pieces = split_pieces(item.text);
    const int style = r.between(0, 9);
    e.layout = style < 6   ? Layout::pieces_per_line
               : style < 8 ? Layout::two_per_line
                           : Layout::marks_in_line;
    e.dir = dir;
    if (item.archive != 0) {
      std::vector<archive_member> members = {
          {"FILE_ID.DIZ", diz_text(e.pieces, e.date, r)},
          {"README.TXT",
           "Read FILE_ID.DIZ for a short description.\r\n" + std::string(item.text) + "\r\n"},
          {dos_name(std::string_view(item.name).substr(0, std::string_view(item.name).find('.')),
                    "EXE"),
           filler_program(r, item.name)}};
      std::string bytes;
      if (!make_archive(item.name, item.archive, members, e.date, bytes, err)) return a;
      e.size = bytes.size();
      e.bytes = std::move(bytes);
    }
    a.entries.push_back(std::move(e));
  }
  if (sort_by_date) {
    std::stable_sort(a.entries.begin(), a.entries.end(),
                     [](const Entry& x, const Entry& y) { return x.date < y.date; });
  }
  // One entry of each fault, never on a real archive.
  std::vector<std::size_t> plain;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (!a.entries[i].bytes) plain.push_back(i);
  }
  for (const OnDisk fault : {OnDisk::missing, OnDisk::wrong_size, OnDisk::offline}) {
    if (plain.empty()) break;
    const auto k = static_cast<std::size_t>(r.between(0, static_cast<int>(plain.size()) - 1));
    Entry& e = a.entries[plain[k]];
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(k));
    e.disk = fault;
    if (fault == OnDisk::wrong_size) {
      e.disk_size = e.size + static_cast<std::uint64_t>(r.between(1, 40000));
      e.disk_date = random_day(r, std::min(e.date.year + 1, last_year + 1), last_year + 1);
    }
  }
  std::set<std::string> taken;
  for (const Entry& e : a.entries) taken.insert(e.name);
  const int loose = r.between(1, 3);
  for (int i = 0; i < loose; ++i) {
    Loose f;
    do {
      f.name = dos_name(abbreviation(r.pick(WORDS_A), 4) + abbreviation(r.pick(WORDS_B), 2) +
                            std::to_string(r.between(10, 99)),
                        r.percent(80) ? "ZIP" : "ARJ");
    } while (!taken.insert(f.name).second);
    f.dir = dir;
    f.size = r.size(size_lo, size_hi);
    f.date = random_day(r, last_year, last_year + 1);
    a.loose.push_back(std::move(f));
  }
  return a;
}

// Entries made up from the pools, unique in name, in date order; the
// directories are used in turn by the kind of program.
std::vector<Entry> generated(Random& r, int count, int first_year, int last_year,
                             const std::vector<std::string>& dirs, int missing_pct, int wrong_pct,
                             int offline_pct, std::set<std::string>& names) {
  std::vector<Entry> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Entry e;
    const std::string a = r.pick(WORDS_A);
    const std::string b = r.pick(WORDS_B);
    const int major = r.between(1, 6);
    const int minor = r.between(0, 9);
    const int kind = r.between(0, 9);  // 0-5 DOS, 6-8 games, 9 Windows
    const std::vector<std::string>& what = kind < 6   ? WHAT_DOS
                                           : kind < 9 ? WHAT_GAMES
                                                      : WHAT_WINDOWS;
    const int ext_roll = r.between(0, 99);
    const char* ext = ext_roll < 70   ? "ZIP"
                      : ext_roll < 82 ? "ARJ"
                      : ext_roll < 88 ? "LZH"
                      : ext_roll < 93 ? "EXE"
                      : ext_roll < 97 ? "TXT"
                                      : "RAR";
    std::string base = abbreviation(a, 3 + static_cast<std::size_t>(r.between(0, 1))) +
                       abbreviation(b, 2 + static_cast<std::size_t>(r.between(0, 1)));
    std::string version = std::to_string(major) + std::to_string(minor);
    std::string name = dos_name(base.substr(0, 8 - version.size()) + version, ext);
    for (int tries = 0; names.count(name) != 0; ++tries) {
      const std::string tail =
          tries < 26 ? std::string(1, static_cast<char>('A' + tries)) : std::to_string(tries);
      name = dos_name(base.substr(0, 8 - version.size() - tail.size()) + version + tail, ext);
    }
    names.insert(name);
    e.name = name;
    e.date = random_day(r, first_year, last_year);
    e.size = std::string_view(ext) == "TXT" ? r.size(800, 90000) : r.size(2000, 1500000);
    std::string text = a + b + " v" + std::to_string(major) + "." + std::to_string(minor) + " - " +
                       r.pick(what) + ".";
    const int features = r.between(0, 3);
    for (int f = 0; f < features; ++f) {
      const std::string& feature = r.pick(FEATURES);
      if (feature == "Year 2000 ready." && e.date.year < 1998) continue;
      if (feature == "Tested under Windows 95." && e.date.year < 1995) continue;
      if (text.find(feature) == std::string::npos) text += " " + feature;
    }
    e.pieces = split_pieces(text);
    const int style = r.between(0, 9);
    e.layout = style < 7   ? Layout::pieces_per_line
               : style < 9 ? Layout::two_per_line
                           : Layout::marks_in_line;
    e.dir = dirs[static_cast<std::size_t>(kind < 6 ? 0 : kind < 9 ? 1 : 2) % dirs.size()];
    const int fault = r.between(0, 99);
    if (fault < missing_pct) {
      e.disk = OnDisk::missing;
    } else if (fault < missing_pct + wrong_pct) {
      e.disk = OnDisk::wrong_size;
      e.disk_size =
          e.size > 5000 ? e.size - static_cast<std::uint64_t>(r.between(1, 4000)) : e.size + 512;
      e.disk_date = random_day(r, e.date.year, last_year);
    } else if (fault < missing_pct + wrong_pct + offline_pct) {
      e.disk = OnDisk::offline;
    }
    out.push_back(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& x, const Entry& y) { return x.date < y.date; });
  return out;
}

// ----------------------------------------------------------------- archives

bool make_archive(const std::string& name, char kind, const std::vector<archive_member>& members,
                  const Day& date, std::string& bytes, std::string& err) {
  const std::tm when = to_tm(date);
  switch (kind) {
    case 'l':
      bytes = lzh_bytes(members, when);
      return true;
    case 'a':
      bytes = arj_bytes(name, members, when);
      return true;
    case 'z': {
      // libarchive writes to a file; the bytes are read back from a scratch
      // file so that every archive is handled alike.
      char scratch[] = "/tmp/make_demo-XXXXXX";
      const int fd = mkstemp(scratch);
      if (fd < 0) {
        err = "cannot make a scratch file in /tmp";
        return false;
      }
      close(fd);
      const bool ok = write_zip(scratch, members, to_time(date), err);
      if (ok) {
        std::ifstream in(scratch, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      std::remove(scratch);
      return ok;
    }
  }
  err = "unknown archive kind for " + name;
  return false;
}

// An archive to make: its name, its kind ('z' ZIP, 'l' LZH, 'a' ARJ) and its
// members; a member without data gets a filler program.
struct ArchivePlan {
  const char* name;
  char kind;
  std::vector<archive_member> members;
};

// The new uploads that nobody has listed yet: archives with and without
// FILE_ID.DIZ or DESC.SDI, in every form the description reader meets.
std::vector<ArchivePlan> new_upload_plans() {
  const std::string rule = std::string(38, '\xC4') + "\r\n";
  return {
      {"QSORT15.ZIP",
       'z',
       {{"FILE_ID.DIZ", rule +
                            "  QuickSort 1.5 - sorts text files of\r\n"
                            "  any size, by column, field or key.\r\n"
                            "  Handles 4 GB files, uses XMS.\r\n" +
                            rule + "  Freeware from Tallgrass Software\r\n"},
        {"QSORT.EXE", ""},
        {"QSORT.DOC", "QuickSort manual.\r\n"}}},
      {"TERMPR30.LZH",
       'l',
       {{"FILE_ID.DIZ",
         "TermPro 3.0 - terminal program with\r\n"
         "Zmodem, Ymodem-G, ANSI music and a\r\n"
         "dialing directory of 200 entries.\r\n"
         "Scripts and host mode included.\r\n"},
        {"TERMPRO.EXE", ""}}},
      {"BBSLST04.ARJ",
       'a',
       {{"FILE_ID.DIZ",
         "BBS List for the Kornath area, 2004\r\n"
         "edition: 85 boards with phone numbers,\r\n"
         "telnet addresses and hours.\r\n"},
        {"BBSLIST.TXT", "Kornath area BBS list.\r\n"}}},
      {"CDCAT20.SDN",
       'a',
       {{"DESC.SDI",
         "CD Catalog 2.0 - keeps a catalogue of\r\n"
         "all your CD-ROMs and finds any file in\r\n"
         "seconds. Shareware Distribution Network.\r\n"},
        {"CDCAT.EXE", ""}}},
      {"NEWSRD11.ZIP",
       'z',
       {{"FILE_ID.DIZ",
         "NewsReader 1.1 - an offline Usenet news reader for DOS that reads SOUP packets, "
         "threads the articles, keeps a kill file and writes replies, all in 200K of memory.\r\n"
         "Shareware, register for $20.\r\n"},
        {"NEWSRD.EXE", ""}}},
      {"PICSHO10.ZIP", 'z', {{"PICSHOW.EXE", ""}, {"README.TXT", "PicShow slide show.\r\n"}}},
      {"MAILR21.ZIP",
       'z',
       {{"DESC.SDI", "MailRoom 2.1 (the DESC.SDI text)\r\n"},
        {"FILE_ID.DIZ",
         "MailRoom 2.1 - mail tosser and scanner\r\n"
         "for FidoNet style networks, with\r\n"
         "areafix and a duplicate checker.\r\n"},
        {"MAILR.EXE", ""}}},
      {"PATCH12.ZIP",
       'z',
       {{"file_id.diz",
         "Patch 1.2 for Node Monitor 3.0, fixes\r\n"
         "the chat page on nodes above 9.\r\n"},
        {"PATCH.EXE", ""}}},
      {"DIZTALL.ZIP",
       'z',
       {{"FILE_ID.DIZ",
         "Kornath Software Sampler 2004\r\n"
         "------------------------------\r\n"
         "1. Directory Magic 3.5\r\n"
         "2. QuickCache 2.0\r\n"
         "3. HexView 2.4\r\n"
         "4. TreeEd 3.0\r\n"
         "5. ZCopy 4.1\r\n"
         "6. MemInfo 2.2\r\n"
         "7. SysMon 3.2\r\n"
         "8. BootMenu 2.5\r\n"
         "9. FindDup 1.3\r\n"
         "10. Compare 1.1\r\n"
         "All shareware, one registration\r\n"
         "for the whole set: $40.\r\n"},
        {"SAMPLER.EXE", ""}}},
  };
}

// The new uploads made on disk in dir, and two files that are no archives.
bool new_upload_archives(Random& r, const std::string& dir, std::vector<Loose>& out,
                         std::string& err) {
  for (const ArchivePlan& s : new_upload_plans()) {
    Loose f;
    f.name = s.name;
    f.dir = dir;
    f.date = random_day(r, 2004, 2004);
    std::vector<archive_member> members = s.members;
    for (archive_member& m : members) {
      if (m.data.empty()) m.data = filler_program(r, m.name);
    }
    std::string bytes;
    if (!make_archive(s.name, s.kind, members, f.date, bytes, err)) return false;
    f.size = bytes.size();
    f.bytes = std::move(bytes);
    out.push_back(std::move(f));
  }
  for (const char* plain : {"README.1ST", "NEWGAME.EXE"}) {
    Loose f;
    f.name = plain;
    f.dir = dir;
    f.date = random_day(r, 2004, 2004);
    f.size = r.size(300, 200000);
    out.push_back(std::move(f));
  }
  return true;
}

// -------------------------------------------------------------- the disk

class Disk {
 public:
  Disk(fs::path c, fs::path d) : c_(std::move(c)), d_(std::move(d)) {}

  // The host path of a DOS path on drive C or D.
  fs::path host(std::string_view dos) const {
    fs::path out = (dos[0] == 'C' || dos[0] == 'c') ? c_ : d_;
    std::string rest(dos.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? out : out / rest;
  }

  bool directory(std::string_view dos, std::string& err) const {
    std::error_code ec;
    fs::create_directories(host(dos), ec);
    if (ec) err = host(dos).string() + ": " + ec.message();
    return !ec;
  }

  // A file of size bytes (sparse) or with the bytes given, dated when.
  bool file(const fs::path& path, std::uint64_t size, const std::optional<std::string>& bytes,
            const Day& when, std::string& err) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (bytes) out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      out.close();
      if (!out) {
        err = path.string() + ": cannot write";
        return false;
      }
    }
    if (!bytes) {
      std::error_code ec;
      fs::resize_file(path, size, ec);
      if (ec) {
        err = path.string() + ": " + ec.message();
        return false;
      }
    }
    ++files_;
    return stamp(path, when, err);
  }

  bool text(const fs::path& path, std::string_view bytes, std::string& err) {
    if (!write_bytes(path.string(), bytes, err)) return false;
    ++files_;
    return true;
  }

  static bool stamp(const fs::path& path, const Day& when, std::string& err) {
    const std::time_t t = to_time(when);
    const timespec times[2] = {{t, 0}, {t, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
      err = path.string() + ": cannot set the file's date";
      return false;
    }
    return true;
  }

  int files() const { return files_; }

 private:
  fs::path c_, d_;
  int files_ = 0;
};

// DOS text: each newline becomes CR LF, and a Ctrl-Z ends the file.
std::string dos_text(const std::vector<std::string>& lines, bool ctrl_z) {
  std::string text;
  for (const std::string& line : lines) text += line;
  std::string out = koram::to_dos_text(text);
  if (ctrl_z) out += CTRL_Z;
  return out;
}

struct Counts {
  int missing = 0, wrong = 0, offline = 0;
};

Counts counts_of(const Area& a) {
  Counts c;
  for (const Entry& e : a.entries) {
    c.missing += e.disk == OnDisk::missing;
    c.wrong += e.disk == OnDisk::wrong_size;
    c.offline += e.disk == OnDisk::offline;
  }
  return c;
}

Day latest(const Area& a) {
  Day d{1990, 1, 1, 0, 0, 0};
  for (const Entry& e : a.entries) d = std::max(d, e.date);
  return d;
}

// Writes an area's files and its list; area_number counts from 1.
bool write_area(Disk& disk, const Area& a, int area_number, std::string& err) {
  if (!disk.directory(a.record.download_path, err)) return false;
  for (const std::string& d : a.further_dirs) {
    if (!disk.directory(d, err)) return false;
  }
  for (const Entry& e : a.entries) {
    const fs::path path = disk.host(e.dir) / e.name;
    if (e.disk == OnDisk::right) {
      if (!disk.file(path, e.size, e.bytes, e.date, err)) return false;
    } else if (e.disk == OnDisk::wrong_size) {
      if (!disk.file(path, e.disk_size, std::nullopt, e.disk_date, err)) return false;
    }
  }
  for (const Loose& f : a.loose) {
    if (!disk.file(disk.host(f.dir) / f.name, f.size, f.bytes, f.date, err)) return false;
  }
  if (!a.has_list) return true;

  std::vector<std::string> lines;
  if (a.header == Header::standard) {
    std::string total = std::to_string(listed_total(a));
    group_number(total);
    lines = standard_header(a.record.description, area_number, a.record.cdrom != 0,
                            static_cast<int>(a.entries.size()), total, to_tm(latest(a)));
  } else if (a.header == Header::banner) {
    for (const std::string& b : a.banner) lines.push_back(b + "\n");
  }
  for (const std::string& h : lines) {
    if (is_entry_line(h)) {
      err = "a header line of area " + std::to_string(area_number) + " reads as an entry";
      return false;
    }
  }
  for (const Entry& e : a.entries) {
    const std::vector<std::string> el = entry_lines(e);
    if (!is_entry_line(el[0]) || el[0].size() > LINE_KEEP) {
      err = "the entry " + e.name + " of area " + std::to_string(area_number) +
            " does not read back as one";
      return false;
    }
    lines.insert(lines.end(), el.begin(), el.end());
  }
  return disk.text(disk.host(a.list_file), dos_text(lines, true), err);
}

// --------------------------------------------------------------- the BBS

area_record_values record(std::string description, std::string path, std::int16_t security) {
  area_record_values r;
  r.security = security;
  r.description = std::move(description);
  r.download_path = std::move(path);
  r.upload_path = "C:\\KO\\FILES\\NEWUP\\";
  return r;
}

std::vector<std::string> banner(std::string_view title) {
  const std::string rule = "        " + std::string(60, '-');
  return {rule,
          "        " + std::string((60 - title.size()) / 2, ' ') + std::string(title),
          rule,
          "   All files are checked for viruses before they are posted here.",
          "   Please report broken archives to the sysop.",
          ""};
}

struct Demo {
  std::vector<Area> areas;
  std::vector<ExternalArea> externals;
  std::string cdrom_list_dir = "C:\\KO\\CDLISTS\\";
};

// Adds an area whose list is the usual KOFILES.BBS in its download directory.
void add_area(std::vector<Area>& areas, Area a) {
  a.list_file = a.record.download_path + "KOFILES.BBS";
  areas.push_back(std::move(a));
}

// The areas of the BBS's own kinds of files, one after another.
void plan_themed_areas(Random& r, std::vector<Area>& areas, std::string& err) {
  const auto add = [&](Area a) { add_area(areas, std::move(a)); };
  add(catalogued(r, record("General Utilities", "C:\\KO\\FILES\\UTILS\\", 5), Header::standard,
                 UTILS, 1992, 1999, 8000, 600000, true, err));

  Area games = catalogued(r, record("Games & Entertainment", "C:\\KO\\FILES\\GAMES\\", 5),
                          Header::banner, GAMES, 1991, 1998, 40000, 2500000, false, err);
  games.banner = banner("GAMES & ENTERTAINMENT");
  // The games area ran out of room on its drive: the newer half lives in an
  // overflow directory named in FA2.TXT.
  games.further_dirs = {"C:\\KO\\FILES\\GAMES2"};
  for (std::size_t i = 0; i < games.entries.size(); ++i) {
    if (i % 2 == 1) games.entries[i].dir = "C:\\KO\\FILES\\GAMES2\\";
  }
  add(std::move(games));

  Area graphics = catalogued(r, record("Graphics & Image Viewers", "C:\\KO\\FILES\\GRAPHICS\\", 5),
                             Header::none, GRAPHICS, 1993, 2000, 20000, 900000, true, err);
  graphics.record.preview = 1;
  add(std::move(graphics));

  Area doors = catalogued(r, record("BBS Doors & Door Games", "C:\\KO\\FILES\\DOORS\\", 20),
                          Header::standard, DOORS, 1993, 2001, 30000, 700000, false, err);
  doors.record.privileged = {100, 255, 0, 0, 0};
  add(std::move(doors));

  add(catalogued(r, record("Programming & Source Code", "C:\\KO\\FILES\\PROG\\", 10), Header::none,
                 PROG, 1992, 2003, 10000, 1800000, true, err));

  Area text = catalogued(r, record("Text Files & E-Zines", "C:\\KO\\FILES\\TEXT\\", 5),
                         Header::banner, TEXT, 1990, 1998, 3000, 250000, true, err);
  text.banner = banner("TEXT FILES, E-ZINES AND ANSI ART");
  text.record.free = 1;
  // One description typed in by hand on one long line, as older lists hold.
  for (Entry& e : text.entries) {
    if (e.name == "ASTRONMY.TXT") e.layout = Layout::unmarked_long;
  }
  add(std::move(text));

  add(catalogued(r, record("Music, MODs & Sound", "C:\\KO\\FILES\\MUSIC\\", 5), Header::standard,
                 MUSIC, 1994, 2000, 50000, 3000000, true, err));
  add(catalogued(r, record("Windows Programs", "C:\\KO\\FILES\\WINDOWS\\", 5), Header::none,
                 WINDOWS, 1994, 2002, 60000, 4000000, false, err));
  add(catalogued(r, record("OS/2 Programs", "C:\\KO\\FILES\\OS2\\", 5), Header::standard, OS2, 1995,
                 2001, 40000, 2000000, true, err));
  Area amiga = catalogued(r, record("Amiga Corner", "C:\\KO\\FILES\\AMIGA\\", 5), Header::banner,
                          AMIGA, 1991, 1996, 20000, 880000, true, err);
  amiga.banner = banner("AMIGA CORNER");
  add(std::move(amiga));
}

// The big area: every file the board ever carried.
Area big_area(Random& r) {
  Area big;
  big.record = record("Shareware Library (all years)", "C:\\KO\\FILES\\LIBRARY\\", 10);
  big.header = Header::standard;
  std::set<std::string> names;
  big.entries =
      generated(r, BIG_AREA_ENTRIES, 1990, 2004, {big.record.download_path}, 2, 1, 3, names);
  for (int i = 0; i < 20; ++i) {
    Loose f;
    std::vector<Entry> one =
        generated(r, 1, 2003, 2004, {big.record.download_path}, 0, 0, 0, names);
    f.name = one[0].name;
    f.dir = big.record.download_path;
    f.size = one[0].size;
    f.date = one[0].date;
    big.loose.push_back(std::move(f));
  }
  return big;
}

// The CD-ROM: its list lives in the CD-ROM list directory, its files in
// three directories of drive D (the area's own and the two of FA<n>.TXT).
Area cdrom_area(Random& r, const Demo& demo, std::size_t number) {
  Area cd;
  cd.record = record("CD-ROM: Shareware Disc Vol. 7", "D:\\DOS\\", 5);
  cd.record.cdrom = 1;
  cd.header = Header::standard;
  cd.further_dirs = {"D:\\GAMES\\", "D:\\WINDOWS"};
  std::set<std::string> names;
  cd.entries = generated(r, CDROM_ENTRIES, 1993, 1996,
                         {"D:\\DOS\\", "D:\\GAMES\\", "D:\\WINDOWS\\"}, 2, 1, 0, names);
  cd.list_file = demo.cdrom_list_dir + "KOFILES." + std::to_string(number);
  return cd;
}

// An area the sysop retired: its directory is still there, its list is not.
Area retired_area(Random& r) {
  Area old;
  old.record = record("Old Nodelists (retired)", "C:\\KO\\FILES\\NODELIST\\", 100);
  old.record.searchable = 0;
  old.has_list = false;
  for (const char* name : {"NODELIST.A96", "NODELIST.Z97", "NODEDIFF.A97"}) {
    Loose f;
    f.name = name;
    f.dir = old.record.download_path;
    f.size = r.size(40000, 400000);
    f.date = random_day(r, 1996, 1997);
    old.loose.push_back(std::move(f));
  }
  return old;
}

// The external areas of koram.bbs: kept by the sysop, not by the BBS.
void plan_external_areas(Random& r, Demo& demo, std::string& err) {
  ExternalArea stash;
  stash.description_line = "Sysop's Private Stash (not on the BBS)   ";
  stash.dir_line = "C:\\SYSOP\\STASH";
  stash.list_line = "C:\\SYSOP\\STASH\\FILES.BBS";
  stash.area = catalogued(r, record("", "C:\\SYSOP\\STASH\\", 0), Header::none, STASH, 2002, 2004,
                          2000, 900000, true, err);
  stash.area.list_file = stash.list_line;
  demo.externals.push_back(std::move(stash));

  ExternalArea fido;
  fido.description_line = "FidoNet TIC Inbound - file echoes before they are hatched";
  fido.dir_line = "c:\\fido\\inbound\\";
  fido.list_line = "c:\\fido\\inbound\\files.bbs";
  fido.area = catalogued(r, record("", "C:\\FIDO\\INBOUND\\", 0), Header::banner, FIDO, 2004, 2004,
                         3000, 300000, true, err);
  fido.area.banner = {"Files received from the file echoes, waiting for the sysop.", ""};
  fido.area.list_file = "C:\\FIDO\\INBOUND\\FILES.BBS";
  demo.externals.push_back(std::move(fido));
}

bool plan(Demo& demo, std::string& err) {
  Random r(SEED);
  std::vector<Area>& areas = demo.areas;
  plan_themed_areas(r, areas, err);
  add_area(areas, big_area(r));
  Area newup = catalogued(r, record("New Uploads", "C:\\KO\\FILES\\NEWUP\\", 5), Header::none,
                          NEWUP, 2003, 2004, 5000, 400000, true, err);
  newup.loose.clear();
  if (!new_upload_archives(r, newup.record.download_path, newup.loose, err)) return false;
  add_area(areas, std::move(newup));

  areas.push_back(cdrom_area(r, demo, areas.size() + 1));
  add_area(areas, retired_area(r));
  plan_external_areas(r, demo, err);
  return err.empty();
}

bool write_demo(const Demo& demo, Disk& disk, const fs::path& work, std::string& err) {
  const std::string bbs = "C:\\KO\\";
  if (!disk.directory(bbs, err) || !disk.directory(demo.cdrom_list_dir, err) ||
      !disk.directory("C:\\TEMP\\", err)) {
    return false;
  }

  std::vector<std::uint8_t> konode(256, 0);
  encode_node_cdrom_dir(konode, demo.cdrom_list_dir);
  if (!disk.text(disk.host(bbs + "KONODE.DAT"),
                 std::string_view(reinterpret_cast<const char*>(konode.data()), konode.size()),
                 err)) {
    return false;
  }

  std::string kofarea;
  for (const Area& a : demo.areas) {
    const auto bytes = encode_area_record(a.record);
    kofarea.append(bytes.begin(), bytes.end());
  }
  if (!disk.text(disk.host(bbs + "KOFAREA.DAT"), kofarea, err)) return false;

  for (std::size_t i = 0; i < demo.areas.size(); ++i) {
    const Area& a = demo.areas[i];
    const int number = static_cast<int>(i) + 1;
    if (!write_area(disk, a, number, err)) return false;
    if (!a.further_dirs.empty()) {
      std::vector<std::string> lines;
      for (const std::string& d : a.further_dirs) lines.push_back(d + "\n");
      if (!disk.text(disk.host(bbs + "FA" + std::to_string(number) + ".TXT"),
                     dos_text(lines, false), err)) {
        return false;
      }
    }
  }

  std::vector<std::string> groups;
  for (std::size_t i = 0; i < demo.externals.size(); ++i) {
    const ExternalArea& x = demo.externals[i];
    if (!write_area(disk, x.area, static_cast<int>(demo.areas.size() + i) + 1, err)) return false;
    groups.push_back(x.description_line + "\n");
    groups.push_back(x.dir_line + "\n");
    groups.push_back(x.list_line + "\n");
  }

  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) {
    err = work.string() + ": " + ec.message();
    return false;
  }
  if (!disk.text(work / "koram.bbs", dos_text(groups, false), err)) return false;
  Configuration c;
  default_configuration(c);
  set_field_text(c.bbs_directory, bbs);
  set_field_text(c.temp_directory, "C:\\TEMP\\");
  const std::vector<std::uint8_t> cfg = encode_configuration(c);
  return disk.text(work / CONFIG_FILE_NAME,
                   std::string_view(reinterpret_cast<const char*>(cfg.data()), cfg.size()), err);
}

// --------------------------------------------------------------- reporting

std::uint64_t bytes_used(const fs::path& root) {
  std::uint64_t used = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    struct stat st {};
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      used += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
  }
  return used;
}

std::string grouped(std::uint64_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) {
    s.insert(static_cast<std::size_t>(i), ",");
  }
  return s;
}

void report(const Demo& demo, const Disk& disk, const fs::path& root, const fs::path& work) {
  const fs::path c = root / "c", d = root / "cdrom";
  std::printf("Demo BBS written to %s\n", root.c_str());
  std::printf("  export KORAM_DRIVES='C=%s;D=%s'\n", c.c_str(), d.c_str());
  std::printf("  C:\\KO\\KONODE.DAT   CD-ROM lists in %s\n", demo.cdrom_list_dir.c_str());
  std::printf("  C:\\KO\\KOFAREA.DAT  %zu areas\n", demo.areas.size());
  const auto line = [](int number, const Area& a, std::string_view description) {
    const Counts n = counts_of(a);
    if (!a.has_list) {
      std::printf("  %2d %-40.40s no list; %zu files on disk\n", number,
                  std::string(description).c_str(), a.loose.size());
      return;
    }
    std::printf(
        "  %2d %-40.40s %5zu entries: %d missing, %d wrong size, %d offline, "
        "%zu not listed\n",
        number, std::string(description).c_str(), a.entries.size(), n.missing, n.wrong, n.offline,
        a.loose.size());
    std::printf("     %s%s\n", a.list_file.c_str(),
                a.further_dirs.empty() ? "" : "  (and FA<n>.TXT directories)");
  };
  for (std::size_t i = 0; i < demo.areas.size(); ++i) {
    line(static_cast<int>(i) + 1, demo.areas[i], demo.areas[i].record.description);
  }
  std::printf("  %s: %zu external areas\n", (work / "koram.bbs").c_str(), demo.externals.size());
  for (std::size_t i = 0; i < demo.externals.size(); ++i) {
    const ExternalArea& x = demo.externals[i];
    line(static_cast<int>(demo.areas.size() + i) + 1, x.area, x.description_line);
  }
  std::printf("  %s: BBS directory C:\\KO\\, temporary directory C:\\TEMP\\\n",
              (work / CONFIG_FILE_NAME).c_str());
  std::printf("  %d files, %s bytes on disk\n", disk.files(),
              grouped(bytes_used(root) +
                      (work.string().rfind(root.string(), 0) == 0 ? 0 : bytes_used(work)))
                  .c_str());
}

bool is_empty_dir(const fs::path& p) {
  std::error_code ec;
  return !fs::exists(p, ec) || (fs::is_directory(p, ec) && fs::is_empty(p, ec));
}

int usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: make_demo [--force] <dir> [<work dir>]\n"
               "Writes a demo Kornath BBS: <dir>/c is drive C, <dir>/cdrom drive D; the work\n"
               "dir (default <dir>/work) gets KORAM.DAT and koram.bbs. An existing demo is\n"
               "replaced only with --force.\n");
  return 2;
}

int run(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--force") {
      force = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a.rfind("-", 0) == 0) {
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.empty() || args.size() > 2) return usage();

  std::error_code ec;
  const fs::path root = fs::absolute(args[0], ec).lexically_normal();
  const fs::path work =
      (args.size() > 1 ? fs::absolute(args[1], ec) : root / "work").lexically_normal();
  if (!is_empty_dir(root) && !force) {
    std::fprintf(stderr, "make_demo: %s is not empty; give --force to write the demo over it\n",
                 root.c_str());
    return 1;
  }
  for (const char* name : {CONFIG_FILE_NAME, "koram.bbs"}) {
    if (fs::exists(work / name, ec) && !force) {
      std::fprintf(stderr, "make_demo: %s exists; give --force to replace it\n",
                   (work / name).c_str());
      return 1;
    }
  }
  if (force) {
    // Only the drives this program writes are cleared; the rest stays.
    for (const fs::path& p : {root / "c", root / "cdrom"}) {
      fs::remove_all(p, ec);
      if (ec) {
        std::fprintf(stderr, "make_demo: %s: %s\n", p.c_str(), ec.message().c_str());
        return 1;
      }
    }
  }

  Demo demo;
  std::string err;
  if (!plan(demo, err)) {
    std::fprintf(stderr, "make_demo: %s\n", err.c_str());
    return 1;
  }
  Disk disk(root / "c", root / "cdrom");
  if (!disk.directory("C:\\", err) || !disk.directory("D:\\", err) ||
      !write_demo(demo, disk, work, err)) {
    std::fprintf(stderr, "make_demo: %s\n", err.c_str());
    return 1;
  }
  report(demo, disk, root, work);
  return 0;
}

}  // namespace
}  // namespace koram::demo

int main(int argc, char** argv) { return koram::demo::run(argc, argv); }
