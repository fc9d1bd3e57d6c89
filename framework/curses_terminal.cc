#include "framework/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace mx {

namespace {

volatile std::sig_atomic_t cursesActive = 0;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to curses.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// At most about 20 repaints a second: a long scan's counter costs no more than that.
constexpr int64_t kRepaintIntervalMs = 50;
// Asking the keyboard for a waiting key is a system call: a long scan that asks once per record
// looks at most this often, which is still at once for the user pressing Escape.
constexpr int64_t kKeyCheckIntervalMs = 25;
// Cursor styles of the terminal's style control (DECSCUSR), as on the PC's text screen: a
// blinking underline in overwrite mode, a blinking block in insert mode.
constexpr int kOverwriteCursorStyle = 3;
constexpr int kInsertCursorStyle = 1;
// A wait for a key that fails this often in a row, with the input readable or hung up each time,
// has no keyboard behind it (the end of a redirected input).
constexpr int kFailedWaitsOfALostKeyboard = 3;

// The coarse clock costs a few nanoseconds and is exact to a few milliseconds.
int64_t monotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void onTerminatingSignal(int sig) {
  CursesTerminal::restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void installSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    std::signal(sig, onTerminatingSignal);
}

// The keyboard's file reports the end of its input or a hang-up: a blocking read that returned
// nothing although the file is readable can only have met the end of the input.
bool keyboardGone() {
  pollfd keyboard = {STDIN_FILENO, POLLIN, 0};
  if (::poll(&keyboard, 1, 0) <= 0) return false;
  return (keyboard.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The key code curses gives the key named by a terminfo capability (e.g. kLFT5, Ctrl+Left).
int extraKeyCode(const char* capability) {
  const char* definition = tigetstr(const_cast<char*>(capability));
  if (!definition || definition == reinterpret_cast<char*>(-1)) return 0;
  int code = key_defined(definition);
  return code > 0 ? code : 0;
}

// Key sequences of the terminals a firm meets (xterm and its kin, the Linux console, PuTTY and
// rxvt), taken whatever TERM names: a terminal whose keys differ from its TERM entry (PuTTY under
// TERM=xterm, a console under TERM=linux inside tmux) would otherwise give Escape and stray
// characters for F3 or End. A sequence the terminal's own entry binds, or that clashes with one,
// is left as it is.
struct KnownSequence {
  const char* text;
  int code;
};

// Codes for the keys that have no KEY_ constant, when the terminal's entry names none.
constexpr int kOwnCtrlLeft = KEY_MAX + 0x1000;
constexpr int kOwnCtrlRight = KEY_MAX + 0x1001;

void defineKnownSequences(int ctrlLeft, int ctrlRight) {
  const KnownSequence known[] = {
      {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},
      {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},
      {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},   {"\033[17~", KEY_F(6)},
      {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
      {"\033[1~", KEY_HOME},   {"\033[7~", KEY_HOME},   {"\033OH", KEY_HOME},
      {"\033[H", KEY_HOME},    {"\033[4~", KEY_END},    {"\033[8~", KEY_END},
      {"\033OF", KEY_END},     {"\033[F", KEY_END},     {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
      {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[1;5D", ctrlLeft},
      {"\033[5D", ctrlLeft},   {"\033Od", ctrlLeft},    {"\033[1;5C", ctrlRight},
      {"\033[5C", ctrlRight},  {"\033Oc", ctrlRight},
  };
  for (const KnownSequence& k : known)
    if (key_defined(k.text) == 0) define_key(k.text, k.code);
}

// The locale of the session, with UTF-8 characters where it leaves them at plain ASCII (the C
// locale, or a locale that is not installed on this machine): terminals of today speak UTF-8, and
// curses would draw no frame character or accented letter at all in ASCII. A locale of another
// character set is kept as it is.
void useSessionLocale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

CursesTerminal::CursesTerminal() {
  useSessionLocale();
  installSignalHandlers();
  initscr();
  cursesActive = 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);  // a lone Escape answers at once
  if (has_colors()) {
    start_color();
    haveColour_ = true;
    manyColours_ = COLORS >= 16;
  }
  extraKeys_ = {extraKeyCode("kLFT5"), extraKeyCode("kRIT5"), extraKeyCode("kHOM5"),
                extraKeyCode("kEND5"), extraKeyCode("kPRV5"), extraKeyCode("kNXT5")};
  if (!extraKeys_.ctrlLeft) extraKeys_.ctrlLeft = kOwnCtrlLeft;
  if (!extraKeys_.ctrlRight) extraKeys_.ctrlRight = kOwnCtrlRight;
  defineKnownSequences(extraKeys_.ctrlLeft, extraKeys_.ctrlRight);
  limitRepaints(kRepaintIntervalMs, monotonicMs);
}

CursesTerminal::~CursesTerminal() { restore(); }

void CursesTerminal::restore() {
  if (!cursesActive) return;
  cursesActive = 0;
  const char* reset = tigetstr(const_cast<char*>("Se"));
  if (reset && reset != reinterpret_cast<char*>(-1)) putp(reset);
  curs_set(1);
  endwin();
  // putp writes through stdio, which an exec of the menu program would drop.
  std::fflush(stdout);
}

bool CursesTerminal::tooSmall() const { return LINES < kRows || COLS < kColumns; }

void CursesTerminal::paintTooSmallMessage() {
  erase();
  attrset(A_NORMAL);
  mvaddstr(0, 0, "The screen needs at least 80 columns and 25 rows.");
  mvaddstr(1, 0, "Please enlarge the terminal window.");
  curs_set(0);
  refresh();
  showedTooSmall_ = true;
  shownValid_ = false;
}

int CursesTerminal::colourPair(int fg, int bg) {
  if (!haveColour_) return 0;
  auto key = std::make_pair(fg, bg);
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  int number = static_cast<int>(pairs_.size()) + 1;
  if (number >= COLOR_PAIRS) return 0;
  short f = kCursesColour[fg & 7];
  short b = kCursesColour[bg & 7];
  if (manyColours_) {
    if (fg & 8) f = static_cast<short>(f + 8);
    if (bg & 8) b = static_cast<short>(b + 8);
  }
  init_pair(static_cast<short>(number), f, b);
  pairs_[key] = number;
  return number;
}

void CursesTerminal::applyCursor() {
  int mode = !cursorVisible() ? 0 : (cursorShape() == CursorShape::kBlock ? 2 : 1);
  if (mode == shownCursorMode_) return;
  shownCursorMode_ = mode;
  // Prefer the terminal's own cursor-style control (block for insert mode); else curs_set.
  const char* style = tigetstr(const_cast<char*>("Ss"));
  bool haveStyle = style && style != reinterpret_cast<char*>(-1);
  if (mode == 0) {
    curs_set(0);
  } else if (haveStyle) {
    curs_set(1);
    putp(tiparm(style, mode == 2 ? kInsertCursorStyle : kOverwriteCursorStyle));
    // putp goes through stdio, not through curses' own output: without this the style would
    // reach the terminal only when the program ends.
    std::fflush(stdout);
  } else {
    curs_set(mode);
  }
}

void CursesTerminal::paint() {
  if (tooSmall()) {
    if (!showedTooSmall_) paintTooSmallMessage();
    return;
  }
  if (showedTooSmall_) {
    erase();
    showedTooSmall_ = false;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = this->cell(r + 1, c + 1);
      if (shownValid_ && shown_[r][c] == cell) continue;
      shown_[r][c] = cell;
      attr_t attr = A_NORMAL;
      int fg = cell.fg & 15;
      if (cell.fg & 16) attr |= A_BLINK;
      if (!manyColours_ && (fg & 8)) attr |= A_BOLD;
      wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, text, attr, static_cast<short>(colourPair(fg, cell.bg)), nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  shownValid_ = true;
  move(row() - 1, column() - 1);
  applyCursor();
  refresh();
}

void CursesTerminal::soundBell() { beep(); }

std::optional<Key> CursesTerminal::readTranslated(int timeoutMs) {
  timeout(timeoutMs);
  wint_t ch = 0;
  int kind = get_wch(&ch);
  lastReadFailed_ = kind == ERR;
  if (kind == ERR) return std::nullopt;
  if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
    clearok(curscr, TRUE);
    shownValid_ = false;
    showedTooSmall_ = false;
    flush();
    return std::nullopt;
  }
  if (tooSmall()) return std::nullopt;  // keys typed blind are dropped
  return translateCursesKey(static_cast<int>(ch), kind == KEY_CODE_YES, extraKeys_);
}

Key CursesTerminal::waitForKey() {
  int failedWaits = 0;
  for (;;) {
    if (std::optional<Key> key = readTranslated(-1)) return *key;
    failedWaits = lastReadFailed_ && keyboardGone() ? failedWaits + 1 : 0;
    // No keyboard will ever answer: end as on a hang-up (the terminal given back, the locks
    // released with the process) instead of waiting in a busy loop.
    if (failedWaits >= kFailedWaitsOfALostKeyboard) std::raise(SIGHUP);
  }
}

bool CursesTerminal::keyCheckDue() {
  int64_t ms = monotonicMs();
  if (ms - lastKeyCheckMs_ < kKeyCheckIntervalMs) return false;
  lastKeyCheckMs_ = ms;
  return true;
}

bool CursesTerminal::pollKey(Key& key) {
  if (std::optional<Key> k = readTranslated(0)) {
    key = *k;
    return true;
  }
  return false;
}

}  // namespace mx
