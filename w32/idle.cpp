/*
 * _w32 input idle detection.
 *
 * Overview
 *   InitDirectInput makes the system mouse and keyboard devices signal one
 *   auto-reset event each; the waits run on those two events with the
 *   interpreter lock released, on any thread.
 *
 * Implementation
 *   The module state (DirectInput object, devices, events, wait list) is
 *   guarded by one mutex and counted by the waits in progress. A second
 *   initialisation on a ready module reuses its objects; termination closes
 *   the events, which wakes any wait with a failure, and the objects go when
 *   the last wait lets go of them. WaitForIdle returns at once when the
 *   module is not ready or its wait fails, instead of spinning.
 *
 * Concurrency
 *   The idle timeout is atomic: SetWaitForIdleTimeout from another thread
 *   changes a running WaitForIdle from its next round.
 */
#include <atomic>
#include <mutex>
#include <vector>

#include "w32/frame.h"
#include "winapi/idle.h"
#include "winapi/window.h"

namespace {

using namespace win;

struct IdleState {
    std::mutex mutex;
    std::shared_ptr<DirectInput> directInput;
    std::shared_ptr<InputDevice> mouse, keyboard;
    HANDLE mouseEvent = 0, keyboardEvent = 0;
    std::vector<HANDLE> waitList;  // empty until both devices are ready
};
// Never destroyed: a watcher thread may still wait, or a device be held,
// while the process exits (the monitor stops at exit by itself).
IdleState& state = *new IdleState;

std::atomic<std::uint32_t> idleTimeout{0};

/// Makes one device ready: the Part's steps in order; false at the first failure.
bool prepare(InputDeviceKind kind, std::shared_ptr<InputDevice>* device, HANDLE* event) {
    if (state.directInput->CreateDevice(kind, device) != DI_OK) return false;
    if ((*device)->SetCooperativeLevel(GetDesktopWindow(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND) != DI_OK)
        return false;
    *event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!*event) return false;
    return (*device)->SetEventNotification(*event) == DI_OK && (*device)->SetBufferSize(16) == DI_OK &&
           (*device)->Acquire() == DI_OK;
}

/// Releases what exists, in the Part's order. Call with state.mutex held.
void terminate() {
    state.directInput.reset();
    if (state.mouse) state.mouse->Unacquire(), state.mouse.reset();
    if (state.mouseEvent) CloseHandle(state.mouseEvent), state.mouseEvent = 0;
    if (state.keyboard) state.keyboard->Unacquire(), state.keyboard.reset();
    if (state.keyboardEvent) CloseHandle(state.keyboardEvent), state.keyboardEvent = 0;
    state.waitList.clear();
}

std::vector<HANDLE> waitList() {
    std::lock_guard lock(state.mutex);
    return state.waitList;
}

DWORD waitOnce(const std::vector<HANDLE>& list, DWORD ms) {
    return WaitForMultipleObjects(DWORD(list.size()), list.data(), FALSE, ms);
}

}  // namespace

W32_FUNCTION(w32, InitDirectInput) {
    (void)self;
    if (!w32::parseArgs(args, ":InitDirectInput")) return nullptr;
    bool ready;
    Py_BEGIN_ALLOW_THREADS  // opening the display and the monitor can take a moment
    {
        std::lock_guard lock(state.mutex);
        ready = !state.waitList.empty();
        if (!ready) {
            terminate();  // what a failed attempt left
            ready = DirectInput::Create(0x0300, &state.directInput) == DI_OK &&
                    prepare(InputDeviceKind::SysMouse, &state.mouse, &state.mouseEvent) &&
                    prepare(InputDeviceKind::SysKeyboard, &state.keyboard, &state.keyboardEvent);
            if (ready) state.waitList = {state.mouseEvent, state.keyboardEvent};
        }
    }
    Py_END_ALLOW_THREADS return PyLong_FromLong(ready ? 1 : 0);
}

W32_FUNCTION(w32, TerminateDirectInput) {
    (void)self;
    if (!w32::parseArgs(args, ":TerminateDirectInput")) return nullptr;
    Py_BEGIN_ALLOW_THREADS {
        std::lock_guard lock(state.mutex);
        terminate();
    }
    Py_END_ALLOW_THREADS Py_RETURN_NONE;
}

W32_FUNCTION(w32, WaitForInputActivity) {
    (void)self;
    std::int32_t ms;
    if (!w32::parseArgs(args, "O&:WaitForInputActivity", w32::int32Arg, &ms)) return nullptr;
    DWORD result;
    Py_BEGIN_ALLOW_THREADS result = waitOnce(waitList(), DWORD(ms));
    Py_END_ALLOW_THREADS return PyLong_FromLong(result == WAIT_TIMEOUT ? 0 : 1);
}

W32_FUNCTION(w32, WaitForIdle) {
    (void)self;
    std::int32_t ms;
    if (!w32::parseArgs(args, "O&:WaitForIdle", w32::int32Arg, &ms)) return nullptr;
    Py_BEGIN_ALLOW_THREADS idleTimeout = std::uint32_t(ms);
    const std::vector<HANDLE> list = waitList();
    // Each input restarts the full period; a failed wait (not ready, or
    // terminated meanwhile) ends the call instead of repeating at once.
    if (!list.empty()) {
        DWORD r;
        do r = waitOnce(list, idleTimeout.load());
        while (r != WAIT_TIMEOUT && r != WAIT_FAILED);
    }
    Py_END_ALLOW_THREADS Py_RETURN_NONE;
}

W32_FUNCTION(w32, SetWaitForIdleTimeout) {
    (void)self;
    std::int32_t ms;
    if (!w32::parseArgs(args, "O&:SetWaitForIdleTimeout", w32::int32Arg, &ms)) return nullptr;
    idleTimeout = std::uint32_t(ms);
    Py_RETURN_NONE;
}
