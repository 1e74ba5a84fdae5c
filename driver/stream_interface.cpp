// Stream entry points: no data path, everything through control codes, all on the one
// process-wide instance.
#include "stream_interface.h"

#include "instance.h"
#include "utpcusb.h"

namespace {
DWORD ActiveHandle(UTPCUSB* instance) {
  return static_cast<DWORD>(instance->activeHandle.Read());
}

DWORD NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0xFFFFFFFF;
}
}  // namespace

extern "C" DWORD UTP_Init(DWORD /*dwContext*/) {
  UTPCUSB* instance = AcquireInstance();
  // During activation the handle is not known yet.
  const DWORD context =
      instance != NULL && ActiveHandle(instance) != 0 ? ActiveHandle(instance) : 1;
  ReleaseInstance(instance);
  return context;
}

extern "C" BOOL UTP_Deinit(DWORD /*hDeviceContext*/) {
  return TRUE;
}

extern "C" DWORD UTP_Open(DWORD /*hDeviceContext*/, DWORD /*access*/, DWORD /*share*/) {
  UTPCUSB* instance = AcquireInstance();
  const DWORD context = instance != NULL ? ActiveHandle(instance) : 0;
  ReleaseInstance(instance);
  // No instance: the device is going away, its stream device not yet removed. No handle
  // yet: the activation has not returned.
  if (context == 0) SetLastError(ERROR_DEV_NOT_EXIST);
  return context;
}

extern "C" BOOL UTP_Close(DWORD /*hOpenContext*/) {
  return TRUE;
}

extern "C" DWORD UTP_Read(DWORD /*hOpenContext*/, LPVOID /*buffer*/, DWORD /*count*/) {
  return NotSupported();
}

extern "C" DWORD UTP_Write(DWORD /*hOpenContext*/, LPCVOID /*buffer*/, DWORD /*count*/) {
  return NotSupported();
}

extern "C" DWORD UTP_Seek(DWORD /*hOpenContext*/, long /*amount*/, DWORD /*type*/) {
  return NotSupported();
}

extern "C" BOOL UTP_IOControl(DWORD /*hOpenContext*/, DWORD code, PBYTE in, DWORD inLen, PBYTE out,
                              DWORD outLen, PDWORD actualOut) {
  UTPCUSB* instance = AcquireInstance();
  // Until the attach has handed over the function table the stream device does not exist
  // yet; only a direct call of this entry can come that early.
  if (instance == NULL || !instance->FunctionTableKnown()) {
    ReleaseInstance(instance);
    SetLastError(ERROR_DEV_NOT_EXIST);
    return FALSE;
  }
  const BOOL result = instance->IoControl(code, in, inLen, out, outLen, actualOut);
  ReleaseInstance(instance);
  return result;
}

extern "C" void UTP_PowerUp(DWORD /*hDeviceContext*/) {}

extern "C" void UTP_PowerDown(DWORD /*hDeviceContext*/) {}
