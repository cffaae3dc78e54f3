// The catalogue and the areas built from it.
#include "tools/make_demo/catalogue.h"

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
#include "file_list/file_list.h"
#include "file_list/header.h"
#include "platform/files/text.h"
#include "platform/files/text_reader.h"
#include "tools/demo_archive.h"
#include "tools/make_demo/archive_plans.h"

namespace koram::demo {

// Holds the hand-written catalogues and the word pools, and turns them into areas. catalogued
// gives each Item a date, size and layout, packs a real archive where the item asks for one, then
// lays faults on some entries and adds unlisted files; generated makes entries up from the pools
// instead. Both draw from the one Random passed in, so an item or a draw added anywhere shifts the
// results of everything planned later. An Item is name, description, archive kind and year, where
// a kind or year left out or 0 means no real archive and any year of the area's range.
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

// The order matters beyond the list itself: this area is not sorted by date, and the planner puts
// every second entry into the overflow directory. An item inserted near the top therefore moves
// all later ones to the other directory.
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

// No item here has a fixed year or a real archive, so each gets a date from the area's range and
// each may be picked for a fault.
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

// DRAGLR40.ZIP is the only real archive here. LOTTRY10.ARJ has no archive kind, so despite its
// extension it is planned as a plain file with a drawn size.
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

// GCC32DOS.ZIP is held to 1999; the others may fall anywhere in the range the planner gives, 1992
// to 2003.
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

// The planner looks for the name ASTRONMY.TXT to give that entry its long unmarked line, so a
// rename here would quietly drop that case. The zines are fixed to 1995 but not to a month, so
// after sorting by date the February issue may stand before the January one.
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

// Only S3MPACK3.ZIP has a fixed year, to agree with the 1995 in its text; a free draw could give
// any year from 1994 to 2000.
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

// Fixed years keep a date from contradicting its text: ASTORM10.ZIP speaks of Windows XP, and a
// free draw from the area's 1994 to 2002 could date it years too early.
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

// WRPFIX1.ZIP is fixed to 1995, the first year of the area's range, and so comes in the earliest
// year when the area is sorted by date.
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

// AMICOMM.LZH is built as a real LZH archive, while AMIASM.LZH and the LHA files are only names
// with sizes. The 1993 demo pack is dated 1994, since a choice of a year's best comes after that
// year.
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

// These are the listed entries of the upload area; the planner throws away the unlisted files that
// catalogued adds and puts its own archives in their place. With five items and no real archive
// among them, three always end up with a fault and two stay whole.
const std::vector<Item> NEWUP = {
    {"WXSTAT12.ZIP",
     "Weather Station 1.2 - reads a serial weather station and writes an ANSI bulletin."},
    {"NODEMN30.ZIP", "Node Monitor 3.0 shows who is on which node, with chat paging."},
    {"QWKRD40.ZIP", "QWK reader 4.0 for Windows XP."},
    {"BBSAD04.ANS", "Kornath Demo BBS advert, ANSI, 2004.", 0, 2004},
    {"NLDIFF.ZIP", "Nodelist difference for this week."},
};

// Used for an external area, not one of the BBS. KOBACK.ZIP is a real archive and so never takes a
// fault, which leaves five items to share the three faults.
const std::vector<Item> STASH = {
    {"KOBACK.ZIP", "Backup of the BBS configuration and the user base, weekly.", 'z'},
    {"USERS.LST", "Exported user list with security levels."},
    {"REGKEYS.TXT", "Registration keys of the door games."},
    {"KOFAREA.OLD", "KOFAREA.DAT from before the CD-ROM was added."},
    {"NEWSLTR.TXT", "Draft of the next newsletter."},
    {"LOGS0304.ZIP", "Caller logs, March and April 2004.", 0, 2004},
};

// The planner's range for this list is 2004 to 2004, so the year given for INFOPK04.ZIP changes
// nothing as long as that range stays.
const std::vector<Item> FIDO = {
    {"NODELIST.Z17", "Weekly nodelist, day 17."},
    {"NODEDIFF.A24", "Nodelist difference, day 24."},
    {"FNEWS42.ZIP", "FidoNews volume 21, number 42."},
    {"INFOPK04.ZIP", "Zone information pack 2004.", 0, 2004},
    {"TICFIX12.ZIP", "TIC processor fix for long descriptions."},
};

namespace {

// Pools for the generated areas.
const std::vector<std::string> WORDS_A = {
    "Disk",  "File",  "Quick",  "Power",  "Super", "Mega",  "Star",  "Turbo",  "Easy", "Smart",
    "Net",   "Text",  "Data",   "Word",   "Menu",  "Mail",  "Fax",   "Time",   "Task", "Color",
    "Sound", "Print", "Label",  "Calc",   "Font",  "Tree",  "Key",   "Screen", "Memo", "Note",
    "Card",  "Space", "Dragon", "Castle", "Maze",  "Wave",  "Byte",  "Code",   "Host", "Door",
    "Node",  "Link",  "Port",   "Phone",  "Money", "Stock", "Chart", "Photo",  "Game", "Race"};
// Second halves of product names. Two of them can shorten to the same letters, as Tracker and Term
// both give Tr at two letters, which is one reason why every finished name is checked against
// those already used.
const std::vector<std::string> WORDS_B = {
    "Master", "Manager", "Tool",  "Kit",   "Pro",     "Plus",   "View", "Edit",  "Find", "Sort",
    "Lock",   "Guard",   "Check", "Maker", "Writer",  "Runner", "Wars", "Quest", "Base", "Term",
    "Pad",    "Book",    "Mate",  "Wiz",   "Tracker", "Deluxe", "Lite", "Link",  "Zap",  "Shell"};
// These phrases stand after " - " in a description and get their full stop there, so they carry
// none themselves. generated draws from this pool for six kinds out of ten.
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
// The kinds that draw from this pool also send the entry to the second directory, when the caller
// gives more than one.
const std::vector<std::string> WHAT_GAMES = {
    "arcade space shooter", "adventure game",    "card game collection",
    "board game",           "role playing game", "strategy war game",
    "puzzle game",          "racing game",       "flight simulator",
    "pinball game",         "word game",         "trivia quiz",
    "platform game",        "golf simulation",   "mah-jongg tiles game"};
// Used for one kind in ten; each phrase names Windows itself because the rest of the description
// does not.
const std::vector<std::string> WHAT_WINDOWS = {
    "Windows screen saver",   "Windows icon collection",  "Windows text editor",
    "Windows file manager",   "Windows clipboard viewer", "Windows font installer",
    "Windows task bar clock", "Windows image viewer",     "Windows disk cleaner",
    "Windows mail client",    "Windows uninstaller"};
// Whole sentences with their own full stop, joined to the description by a space. generated
// compares two of them by their exact text to keep them off entries that are too old, so a change
// of wording here has to be made there too.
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
// Used only by diz_text, so these names appear inside the catalogue's real archives and not in the
// lists.
const std::vector<std::string> AUTHORS = {
    "Hal Ostrander", "Mira Kovacs",  "J. P. Lindqvist",    "Softworks of Kornath",
    "Ron Delacroix", "Ute Brandner", "Tallgrass Software", "Sam Ekwueme"};

// Cuts the base to eight characters and puts the whole name in upper case. The extension is not
// cut, so callers must pass one of at most three letters, and the base without its dot.
std::string dos_name(std::string_view base, std::string_view ext) {
  std::string s = std::string(base.substr(0, 8)) + "." + std::string(ext);
  upper_case(s);
  return s;
}

// A short name for a product word: the word itself when it fits, else its
// first letter and consonants, else its first n letters.
std::string abbreviation(std::string_view word, std::size_t n) {
  // Also catches an empty word, so the code below can rely on word[0].
  if (word.size() <= n) return std::string(word);
  // The first letter stays even when it is a vowel: Easy cut to three letters gives Esy, with y
  // counted as a consonant.
  std::string out(1, word[0]);
  for (std::size_t i = 1; i < word.size() && out.size() < n; ++i) {
    // The lower-case copy serves only the vowel test; the letter is added in its own case.
    const char c = ascii_lower(word[i]);
    if (std::string_view("aeiou").find(c) == std::string_view::npos) out += word[i];
  }
  // Too few consonants fall back to the plain start of the word. Space cut to four yields only Spc
  // and so becomes Spac, while Dragon yields Drgn. The result thus has exactly n letters whenever
  // the word is longer than n.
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

}  // namespace

// Makes contents that look like a DOS program: the MZ signature, 1500 to 6000 random bytes and the
// name in clear at the end. The random part gives each program its own length and contents, and
// both draws come from the shared sequence.
std::string filler_program(Random& r, std::string_view name) {
  std::string body = "MZ";
  body += r.bytes(static_cast<std::size_t>(r.between(1500, 6000)));
  body += "\r\n";
  body += name;
  return body;
}

// An area from a hand-written catalogue: dates within the years given, one
// entry of each kind of fault, and a few files that the list does not name.
Area catalogued(Random& r, area_record_values record, Header header, const std::vector<Item>& items,
                int first_year, int last_year, std::uint64_t size_lo, std::uint64_t size_hi,
                bool sort_by_date, std::string& err) {
  Area a;
  a.record = std::move(record);
  a.header = header;
  // Taken from a.record because the record parameter has been moved from by now; inside this
  // function that name means the parameter, not a type.
  const std::string dir = a.record.download_path;
  for (const Item& item : items) {
    Entry e;
    e.name = item.name;
    // A fixed year is passed as both ends of the range, so only the day within it is left to
    // chance.
    e.date =
        item.year != 0 ? random_day(r, item.year, item.year) : random_day(r, first_year, last_year);
    // Drawn for real archives too, though their true size replaces it further down; skipping the
    // draw for them would shift every later result.
    e.size = r.size(size_lo, size_hi);
    e.pieces = split_pieces(item.text);
    // Ten equally likely values: 0 to 5 put each piece on its own line, 6 and 7 put two on a line,
    // 8 and 9 keep the marks in one line, which makes 60, 20 and 20 percent.
    const int style = r.between(0, 9);
    e.layout = style < 6   ? Layout::pieces_per_line
               : style < 8 ? Layout::two_per_line
                           : Layout::marks_in_line;
    e.dir = dir;
    if (item.archive != 0) {
      // A braced list is evaluated from left to right, so diz_text makes its draw before
      // filler_program makes its own, and the random sequence stays fixed. The program is named
      // after the archive: DIRMAG31.ZIP holds DIRMAG31.EXE.
      std::vector<archive_member> members = {
          {"FILE_ID.DIZ", diz_text(e.pieces, e.date, r)},
          {"README.TXT",
           "Read FILE_ID.DIZ for a short description.\r\n" + std::string(item.text) + "\r\n"},
          {dos_name(std::string_view(item.name).substr(0, std::string_view(item.name).find('.')),
                    "EXE"),
           filler_program(r, item.name)}};
      std::string bytes;
      // Returns the area as far as it got. Nothing in the area shows that it is incomplete, so the
      // caller has to look at err.
      if (!make_archive(item.name, item.archive, members, e.date, bytes, err)) return a;
      // The listed size must be that of the real archive, and has to be read before the bytes are
      // moved away.
      e.size = bytes.size();
      e.bytes = std::move(bytes);
    }
    a.entries.push_back(std::move(e));
  }
  // Has to come before the faults are handed out, because they are chosen by position in entries.
  // The stable sort keeps items of the same day in catalogue order, so the result does not hang on
  // how the library sorts.
  if (sort_by_date) {
    std::stable_sort(a.entries.begin(), a.entries.end(),
                     [](const Entry& x, const Entry& y) { return x.date < y.date; });
  }
  // One entry of each fault, never on a real archive.
  std::vector<std::size_t> plain;
  // Collects the positions of the entries without real contents; only these may be missing,
  // offline or of another size.
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (!a.entries[i].bytes) plain.push_back(i);
  }
  for (const OnDisk fault : {OnDisk::missing, OnDisk::wrong_size, OnDisk::offline}) {
    // An area with fewer than three plain entries gets only the first faults of the list. The test
    // also keeps the draw below from an upper bound of -1.
    if (plain.empty()) break;
    const auto k = static_cast<std::size_t>(r.between(0, static_cast<int>(plain.size()) - 1));
    Entry& e = a.entries[plain[k]];
    // Takes the entry out of the choice, so that no later fault can overwrite this one.
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(k));
    e.disk = fault;
    if (fault == OnDisk::wrong_size) {
      // Adding at least 1 makes sure that the two sizes really differ, and here the copy on disk
      // is always the larger.
      e.disk_size = e.size + static_cast<std::uint64_t>(r.between(1, 40000));
      // The copy on disk is dated at least a year after the listing: with last_year 1999, an entry
      // of 1995 gets a date from 1996 to 2000. The min only matters for an item whose fixed year
      // lies after last_year, where it keeps the range from running backwards.
      e.disk_date = random_day(r, std::min(e.date.year + 1, last_year + 1), last_year + 1);
    }
  }
  // Starts with every listed name, faulty entries included. Otherwise an unlisted file could turn
  // out to be a listed one, such as the very file that should be missing.
  std::set<std::string> taken;
  for (const Entry& e : a.entries) taken.insert(e.name);
  const int loose = r.between(1, 3);
  for (int i = 0; i < loose; ++i) {
    Loose f;
    do {
      // At most four letters, two letters and two digits make eight characters, so dos_name never
      // cuts the number: Dragon, Tracker and 42 give DRGNTR42. insert tests and records the name
      // in one step, and a name already taken leads to a fresh draw of all parts.
      f.name = dos_name(abbreviation(r.pick(WORDS_A), 4) + abbreviation(r.pick(WORDS_B), 2) +
                            std::to_string(r.between(10, 99)),
                        r.percent(80) ? "ZIP" : "ARJ");
    } while (!taken.insert(f.name).second);
    f.dir = dir;
    f.size = r.size(size_lo, size_hi);
    // Dated in the last year of the area or the one after, as files that came in when the list was
    // no longer kept up.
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
  // names is both read and added to, so a caller can pass the same set to several calls and still
  // get no name twice. The big area does so: its unlisted files are made one at a time after its
  // 5,000 entries.
  std::vector<Entry> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Entry e;
    const std::string a = r.pick(WORDS_A);
    const std::string b = r.pick(WORDS_B);
    const int major = r.between(1, 6);
    const int minor = r.between(0, 9);
    const int kind = r.between(0, 9);  // 0-5 DOS, 6-8 games, 9 Windows
    // The kind settles two things: the pool for the phrase here and, further down, the directory,
    // so that games lie with games.
    const std::vector<std::string>& what = kind < 6   ? WHAT_DOS
                                           : kind < 9 ? WHAT_GAMES
                                                      : WHAT_WINDOWS;
    // The bounds add up: 70 percent ZIP, 12 ARJ, 6 LZH, 5 EXE, 4 TXT and 3 RAR. No contents are
    // made for any of these entries, whatever the extension.
    const int ext_roll = r.between(0, 99);
    const char* ext = ext_roll < 70   ? "ZIP"
                      : ext_roll < 82 ? "ARJ"
                      : ext_roll < 88 ? "LZH"
                      : ext_roll < 93 ? "EXE"
                      : ext_roll < 97 ? "TXT"
                                      : "RAR";
    // Three or four letters of the first word and two or three of the second, so five to seven in
    // all.
    std::string base = abbreviation(a, 3 + static_cast<std::size_t>(r.between(0, 1))) +
                       abbreviation(b, 2 + static_cast<std::size_t>(r.between(0, 1)));
    // Two digits in every case, from 10 to 69, the same figures that the description shows with a
    // dot.
    std::string version = std::to_string(major) + std::to_string(minor);
    // Cuts the letters and not the version: DrgnTrc with 31 becomes DRGNTR31. Left to dos_name,
    // the cut after eight characters would take the last digit.
    std::string name = dos_name(base.substr(0, 8 - version.size()) + version, ext);
    // A taken name gets a tail, with the letters cut further to make room: after DRGNTR31 comes
    // DRGNT31A, then B and so on to Z. From the 27th try the tail is the number itself, as in
    // DRGN3126. The extension is part of the comparison, so the same base may occur as both ZIP
    // and ARJ.
    for (int tries = 0; names.count(name) != 0; ++tries) {
      const std::string tail =
          tries < 26 ? std::string(1, static_cast<char>('A' + tries)) : std::to_string(tries);
      name = dos_name(base.substr(0, 8 - version.size() - tail.size()) + version + tail, ext);
    }
    names.insert(name);
    e.name = name;
    e.date = random_day(r, first_year, last_year);
    // The string_view makes this compare characters; ext is a plain pointer, and == on it would
    // compare addresses. Text files get a much lower upper limit than programs.
    e.size = std::string_view(ext) == "TXT" ? r.size(800, 90000) : r.size(2000, 1500000);
    // Uses the full words where the file name has the short ones: DRGNTR31.ZIP reads
    // "DragonTracker v3.1 - board game."
    std::string text = a + b + " v" + std::to_string(major) + "." + std::to_string(minor) + " - " +
                       r.pick(what) + ".";
    const int features = r.between(0, 3);
    for (int f = 0; f < features; ++f) {
      const std::string& feature = r.pick(FEATURES);
      // A sentence that does not suit the year is dropped without a new draw, so the entry simply
      // ends up with fewer sentences. The same holds for the next test.
      if (feature == "Year 2000 ready." && e.date.year < 1998) continue;
      if (feature == "Tested under Windows 95." && e.date.year < 1995) continue;
      // The same sentence can be drawn twice; the search through the text so far keeps it from
      // being added again.
      if (text.find(feature) == std::string::npos) text += " " + feature;
    }
    e.pieces = split_pieces(text);
    const int style = r.between(0, 9);
    // Weighted 70, 20 and 10 percent, so marks within one line are rarer here than in the
    // hand-written areas.
    e.layout = style < 7   ? Layout::pieces_per_line
               : style < 9 ? Layout::two_per_line
                           : Layout::marks_in_line;
    // The remainder fits the three groups to the directories given: with one directory everything
    // goes there, with the three of the CD-ROM each group has its own. dirs must not be empty, as
    // that would divide by zero.
    e.dir = dirs[static_cast<std::size_t>(kind < 6 ? 0 : kind < 9 ? 1 : 2) % dirs.size()];
    // One roll is held against bands laid end to end, so an entry has at most one fault. With 2, 1
    // and 3 percent, 0 and 1 mean missing, 2 a wrong size, 3 to 5 offline, and the rest are whole.
    const int fault = r.between(0, 99);
    if (fault < missing_pct) {
      e.disk = OnDisk::missing;
    } else if (fault < missing_pct + wrong_pct) {
      e.disk = OnDisk::wrong_size;
      // A file above 5000 bytes shrinks by at most 4000 and so keeps at least 1001; a smaller one
      // grows by 512 instead, since the unsigned subtraction could wrap round below zero.
      e.disk_size =
          e.size > 5000 ? e.size - static_cast<std::uint64_t>(r.between(1, 4000)) : e.size + 512;
      e.disk_date = random_day(r, e.date.year, last_year);
    } else if (fault < missing_pct + wrong_pct + offline_pct) {
      e.disk = OnDisk::offline;
    }
    out.push_back(std::move(e));
  }
  // Sorting last is harmless here, because each entry already carries its fault, directory and
  // name. Entries of the same day keep the order in which they were made, so equal seeds give
  // equal lists.
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& x, const Entry& y) { return x.date < y.date; });
  return out;
}

}  // namespace koram::demo
