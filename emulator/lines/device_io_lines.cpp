// usb-install and ioctl: what a program on the device would do with a driver module and a
// stream device, with the results in the trace.
#include <windows.h>

#include <filesystem>
#include <vector>

#include <ce/image.h>
#include <ce/hex_text.h>
#include <ce/trace.h>
#include <ce/utf8.h>

#include "lines/failure_hints.h"
#include "lines/line_handlers.h"

namespace ce::cesim {
namespace {

using InstallDriver = BOOL (*)(LPCWSTR);

// DeviceIoControl leaves the count alone on some paths; this value shows that it did.
constexpr DWORD kUntouched = 0xA5A5A5A5;

}  // namespace

Outcome perform(Session&, const sc::UsbInstall& line) {
  std::u16string path = ce::text::fromUtf8(line.path);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(ce::image::hostPath(path), ec)) {
      return badInput("the driver module " + line.path + " in the image does not load (error " +
                      std::to_string(GetLastError()) + ")");
    }
    return badInput("no driver module " + line.path + " in the image; " + imageLibrariesHint());
  }
  // Through void (*)(): a cast between unrelated function types is only meant to go that way.
  auto install = reinterpret_cast<InstallDriver>(
      reinterpret_cast<void (*)()>(GetProcAddressW(module, u"USBInstallDriver")));
  if (!install) return badInput(line.path + " exports no USBInstallDriver");
  BOOL result = install(path.c_str());
  ce::trace::emit("usb-install",
                  line.path + ": USBInstallDriver returned " + std::to_string(result));
  return std::nullopt;
}

Outcome perform(Session&, const sc::Ioctl& line) {
  std::u16string device = ce::text::fromUtf8(line.device);
  SetLastError(0);
  HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // The trace line says why when the plugged controller has no driver.
    ce::trace::emit("ioctl", line.device + " open failed error=" + std::to_string(GetLastError()) +
                                 missingDriverHint());
    return std::nullopt;
  }
  std::vector<uint8_t> in = line.in;
  std::vector<uint8_t> out(line.outLength);
  DWORD bytes = kUntouched;
  SetLastError(0);
  BOOL ret = DeviceIoControl(handle, line.code, in.empty() ? nullptr : in.data(),
                             static_cast<DWORD>(in.size()), out.empty() ? nullptr : out.data(),
                             static_cast<DWORD>(out.size()), &bytes, nullptr);
  DWORD error = GetLastError();
  CloseHandle(handle);
  ce::trace::emit("ioctl",
                  line.device + " code=" + std::to_string(line.code) +
                      " in=" + ce::text::hexBytes(line.in, "") + " ret=" + std::to_string(ret) +
                      " bytes=" + (bytes == kUntouched ? "untouched" : std::to_string(bytes)) +
                      " out=" + ce::text::hexBytes(out, "") + " error=" + std::to_string(error));
  return std::nullopt;
}

}  // namespace ce::cesim
