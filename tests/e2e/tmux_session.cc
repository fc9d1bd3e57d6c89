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

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory)
    : socket_("mx-e2e-" + std::to_string(::getpid())), name_("e2e") {
  tmux("-f /dev/null new-session -d -x 80 -y 25 -s " + name_ + " -c " + quote(directory) + " " +
       quote("TERM=tmux-256color exec " + command));
  tmux("set-option -t " + name_ + " remain-on-exit on");
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& args) {
  return run("tmux -L " + socket_ + " " + args + " 2>&1");
}

void TmuxSession::send(const std::string& keys, bool literal) {
  tmux("send-keys -t " + name_ + (literal ? " -l " : " ") + (literal ? quote(keys) : keys));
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

bool TmuxSession::ended() {
  return tmux("display-message -p -t " + name_ + " '#{pane_dead}'").find('1') == 0;
}

}  // namespace mx::e2e
