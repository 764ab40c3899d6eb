// Input idle detection over XInput2 raw events (see idle.h).
#include "winapi/idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "winapi/errno_win32.h"

namespace win {
namespace {

constexpr int kPointerPollMs = 50;

struct Event {
    bool signalled = false;
    bool closed = false;
};

// The state below is never destroyed: threads of the application may still
// wait on the events, or hold a device, while the process exits.
std::mutex& eventMutex = *new std::mutex;
std::condition_variable& eventChanged = *new std::condition_variable;

/// The monitor thread and the events of the acquired devices.
struct Monitor {
    std::mutex mutex;
    std::thread thread;
    int wakeFds[2] = {-1, -1};
    std::vector<std::pair<InputDeviceKind, HANDLE>> targets;  // guarded by mutex
};
Monitor& monitor = *new Monitor;

void signalKind(InputDeviceKind kind) {
    std::vector<HANDLE> handles;
    {
        std::lock_guard lock(monitor.mutex);
        for (auto& [k, h] : monitor.targets)
            if (k == kind) handles.push_back(h);
    }
    for (HANDLE h : handles) SetEvent(h);
}

void monitorLoop(Display* dpy, int xiOpcode, int wakeFd) {
    const int xfd = ConnectionNumber(dpy);
    bool havePointer = false;
    int lastX = 0, lastY = 0;
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != xiOpcode) continue;
            switch (ev.xcookie.evtype) {
                case XI_RawMotion:
                case XI_RawButtonPress:
                case XI_RawButtonRelease: signalKind(InputDeviceKind::SysMouse); break;
                case XI_RawKeyPress:
                case XI_RawKeyRelease: signalKind(InputDeviceKind::SysKeyboard); break;
                default: break;
            }
        }
        // Pointer warps (XWarpPointer, as some tools move the pointer) make no
        // raw events: the pointer's position is compared as well.
        Window rootW, childW;
        int x, y, wx, wy;
        unsigned mask;
        if (XQueryPointer(dpy, DefaultRootWindow(dpy), &rootW, &childW, &x, &y, &wx, &wy, &mask)) {
            if (havePointer && (x != lastX || y != lastY)) signalKind(InputDeviceKind::SysMouse);
            havePointer = true, lastX = x, lastY = y;
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, kPointerPollMs) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    XCloseDisplay(dpy);
}

/// Opens a connection with raw events selected on its root; null on failure.
Display* openRawInput(int* opcode) {
    XInitThreads();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    int event, error, major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);
    return dpy;
}

void stopMonitorAtExit();

/// Starts the monitor for a newly acquired device. Call with monitor.mutex held.
bool startMonitor() {
    if (monitor.thread.joinable()) return true;
    int opcode;
    Display* dpy = openRawInput(&opcode);
    if (!dpy) return false;
    if (pipe2(monitor.wakeFds, O_CLOEXEC) != 0) {
        XCloseDisplay(dpy);
        return false;
    }
    // The handle table the thread signals through goes after the handler.
    static const bool atExit = (HandleTable::instance(), std::atexit(stopMonitorAtExit), true);
    (void)atExit;
    monitor.thread = std::thread(monitorLoop, dpy, opcode, monitor.wakeFds[0]);
    return true;
}

/// Stops the monitor when no device is acquired, or whatever is acquired
/// with `always`. Call with monitor.mutex held.
void stopMonitorIfIdle(std::unique_lock<std::mutex>& lock, bool always = false) {
    if ((!always && !monitor.targets.empty()) || !monitor.thread.joinable()) return;
    std::thread t = std::move(monitor.thread);
    const int fds[2] = {monitor.wakeFds[0], monitor.wakeFds[1]};
    monitor.wakeFds[0] = monitor.wakeFds[1] = -1;
    (void)!write(fds[1], "x", 1);
    lock.unlock();  // the thread takes monitor.mutex to signal
    t.join();
    lock.lock();
    close(fds[0]);
    close(fds[1]);
}

/// The process exits with devices still acquired (the application never
/// terminated them, or could not while its threads waited): the thread
/// stops before the libraries go. A device being acquired or let go on
/// another thread right now keeps it: the process's end ends it.
void stopMonitorAtExit() {
    std::unique_lock lock(monitor.mutex, std::try_to_lock);
    if (lock.owns_lock()) stopMonitorIfIdle(lock, true);
}

std::shared_ptr<Event> findEvent(HANDLE h) {
    return HandleTable::instance().get<Event>(h, HandleKind::Event);
}

}  // namespace

HANDLE CreateEventA(const void*, BOOL manualReset, BOOL initialState, const char*) {
    if (manualReset) {  // only the auto-reset kind is needed here
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    auto e = std::make_shared<Event>();
    e->signalled = initialState != 0;
    const HANDLE h = HandleTable::instance().add(HandleKind::Event, e);
    SetLastError(h ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

BOOL SetEvent(HANDLE h) {
    auto e = findEvent(h);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(eventMutex);
        e->signalled = true;
    }
    eventChanged.notify_all();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto e = findEvent(h);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(eventMutex);
    e->signalled = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CloseHandle(HANDLE h) {
    auto e = findEvent(h);
    if (!e || !HandleTable::instance().close(h, HandleKind::Event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(eventMutex);
        e->closed = true;
    }
    eventChanged.notify_all();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    std::vector<std::shared_ptr<Event>> events;
    for (DWORD i = 0; handles && i < count; ++i) {
        events.push_back(findEvent(handles[i]));
        if (!events.back()) break;
    }
    if (count == 0 || count > 64 || waitAll || events.size() != count || !events.back()) {
        SetLastError(waitAll ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock lock(eventMutex);
    for (;;) {
        for (DWORD i = 0; i < count; ++i) {
            if (events[i]->closed) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
        }
        for (DWORD i = 0; i < count; ++i) {
            if (events[i]->signalled) {
                events[i]->signalled = false;  // auto-reset: only the event reported
                SetLastError(ERROR_SUCCESS);
                return WAIT_OBJECT_0 + i;
            }
        }
        if (ms == INFINITE) {
            eventChanged.wait(lock);
        } else if (eventChanged.wait_until(lock, deadline) == std::cv_status::timeout) {
            bool any = false;
            for (auto& e : events) any = any || e->signalled || e->closed;
            if (!any) {
                SetLastError(ERROR_SUCCESS);
                return WAIT_TIMEOUT;
            }
        }
    }
}

InputDevice::~InputDevice() { Unacquire(); }

HRESULT InputDevice::SetCooperativeLevel(DWORD, DWORD flags) {
    // Only shared background access exists: the devices never take the input away.
    return flags == (DISCL_NONEXCLUSIVE | DISCL_BACKGROUND) ? DI_OK : DIERR_INVALIDPARAM;
}

HRESULT InputDevice::SetEventNotification(HANDLE event) {
    if (acquired_) return HRESULT(0x8007001E);  // DIERR_ACQUIRED
    if (event && !findEvent(event)) return DIERR_INVALIDPARAM;
    event_ = event;
    return DI_OK;
}

HRESULT InputDevice::SetBufferSize(DWORD) { return DI_OK; }  // the device's data is never read

HRESULT InputDevice::Acquire() {
    std::lock_guard lock(monitor.mutex);
    if (acquired_) return S_FALSE;
    if (!startMonitor()) return DIERR_NOTINITIALIZED;
    if (event_) monitor.targets.emplace_back(kind_, event_);
    acquired_ = true;
    return DI_OK;
}

HRESULT InputDevice::Unacquire() {
    std::unique_lock lock(monitor.mutex);
    if (!acquired_) return S_FALSE;
    acquired_ = false;
    for (auto it = monitor.targets.begin(); it != monitor.targets.end(); ++it) {
        if (it->first == kind_ && it->second == event_) {
            monitor.targets.erase(it);
            break;
        }
    }
    stopMonitorIfIdle(lock);
    return DI_OK;
}

HRESULT DirectInput::Create(DWORD version, std::shared_ptr<DirectInput>* out) {
    if (version < 0x0300) return DIERR_OLDDIRECTINPUTVERSION;
    int opcode;
    Display* probe = openRawInput(&opcode);  // the devices need a display with XInput 2
    if (!probe) return DIERR_NOTINITIALIZED;
    XCloseDisplay(probe);
    *out = std::make_shared<DirectInput>();
    return DI_OK;
}

HRESULT DirectInput::CreateDevice(InputDeviceKind kind, std::shared_ptr<InputDevice>* out) {
    *out = std::make_shared<InputDevice>(kind);
    return DI_OK;
}

}  // namespace win
