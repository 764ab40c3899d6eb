/*
 * Input idle detection: DirectInput's system mouse and keyboard, reduced to
 * what idle detection uses of them, over XInput2 raw events, and the
 * auto-reset events and waits they signal.
 *
 * Overview
 *   A DirectInput object gives a mouse and a keyboard device; an acquired
 *   device sets its notification event on every state change of its kind,
 *   whichever application has the input. Events are auto-reset: a wait that
 *   sees one resets it. WaitForMultipleObjects reports the lowest signalled
 *   index, WAIT_TIMEOUT or WAIT_FAILED (null, unknown or closed handles).
 *
 * Implementation
 *   One monitor thread per process, on its own Display connection, selects
 *   XI_RawMotion, raw button and raw key events on the root window (raw
 *   events reach it whatever window has the pointer or focus) and signals the
 *   events of the acquired devices. It runs while at least one device is
 *   acquired. Events share one mutex and condition variable, so a wait over
 *   several of them needs no polling.
 *
 * Life cycle
 *   Events are handle-table entries (kind Event) closed by CloseHandle; a
 *   waiter keeps the event objects alive, and closing an event wakes its
 *   waiters with WAIT_FAILED. Devices stop signalling when unacquired or
 *   released.
 *
 * Concurrency
 *   Any thread may wait, set, reset and close.
 */
#pragma once

#include <memory>

#include "winapi/base.h"
#include "winapi/handles.h"
#include "winapi/shelllink.h"

namespace win {

using HANDLE = Handle;

constexpr DWORD WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 0x102, WAIT_FAILED = 0xFFFFFFFF, INFINITE = 0xFFFFFFFF;

HANDLE CreateEventA(const void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE handle);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_NOTINITIALIZED = HRESULT(0x80070015);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = HRESULT(0x8007047E);
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02, DISCL_BACKGROUND = 0x08;

enum class InputDeviceKind { SysMouse, SysKeyboard };

class InputDevice {
public:
    explicit InputDevice(InputDeviceKind kind) : kind_(kind) {}
    ~InputDevice();
    HRESULT SetCooperativeLevel(DWORD window, DWORD flags);
    HRESULT SetEventNotification(HANDLE event);
    HRESULT SetBufferSize(DWORD entries);
    HRESULT Acquire();
    HRESULT Unacquire();
    InputDeviceKind kind() const { return kind_; }

private:
    InputDeviceKind kind_;
    HANDLE event_ = 0;
    bool acquired_ = false;
};

class DirectInput {
public:
    /// Fails when no display can be reached or the X server lacks XInput 2.
    static HRESULT Create(DWORD version, std::shared_ptr<DirectInput>* out);
    HRESULT CreateDevice(InputDeviceKind kind, std::shared_ptr<InputDevice>* out);
};

}  // namespace win
