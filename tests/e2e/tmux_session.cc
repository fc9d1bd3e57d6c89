#include "tmux_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace mx::e2e {

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A terminal user's locale is UTF-8; a fresh machine may set none, and in the C locale curses
// draws no frame characters. C.UTF-8 comes with every Debian libc.
const std::string kUtf8Locale = "C.UTF-8";

int nextSessionNumber = 1;  // each session its own tmux server, never a dying one

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, int columns,
                         int rows)
    : socket_("mx-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(nextSessionNumber++)),
      name_("e2e") {
  tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " -s " + name_ + " -c " + quote(directory) + " " +
       quote("TERM=tmux-256color LC_ALL=" + kUtf8Locale + " exec " + command));
  tmux("set-option -t " + name_ + " remain-on-exit on");
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& args) {
  return run("tmux -L " + socket_ + " " + args + " 2>&1");
}

void TmuxSession::send(const std::string& keys, bool literal) {
  tmux("send-keys -t " + name_ + (literal ? " -l " : " ") + (literal ? quote(keys) : keys));
}

void TmuxSession::answer(const std::string& text) {
  if (!text.empty()) send(text, true);
  send("Enter");
}

std::string TmuxSession::screen() { return tmux("capture-pane -p -t " + name_); }

bool TmuxSession::waitFor(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The pane dies when the program has closed its terminal, that is, when it has ended.
bool TmuxSession::ended() { return paneValue("#{pane_dead}") == "1"; }

bool TmuxSession::waitForEnd() {
  for (int i = 0; i < 100 && !ended(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ended();
}

void TmuxSession::captureOutput(const std::string& path) {
  tmux("pipe-pane -O -t " + name_ + " " + quote("cat >> " + quote(path)));
}

std::string TmuxSession::paneValue(const std::string& format) {
  std::string value = tmux("display-message -p -t " + name_ + " " + quote(format));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

}  // namespace mx::e2e
