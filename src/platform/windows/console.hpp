#pragma once
// Within the Windows implementation: the pseudo-console that the terminal's two sides share, and
// the slave side's handle, which the start of a child attaches to it.

#include "platform/child_process.hpp"

#include <memory>
#include <windows.h>

namespace tarnwick::platform {
namespace win32 {

/// Owns one pseudo-console and closes it when the last side lets go of it. Closing it ends the
/// programs attached to it and its output.
class PseudoConsole {
  public:
    explicit PseudoConsole(HPCON console) : console_(console) {}
    PseudoConsole(const PseudoConsole&) = delete;
    PseudoConsole& operator=(const PseudoConsole&) = delete;
    ~PseudoConsole();

    HPCON get() const { return console_; }

  private:
    HPCON console_;
};

} // namespace win32

/// The pseudo-console, shared with the master side.
struct PtySlave::Handle {
    std::shared_ptr<win32::PseudoConsole> console;
};

} // namespace tarnwick::platform
