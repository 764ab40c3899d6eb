// The message box over Qt Widgets (see messagebox.h).
#include "winapi/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

namespace win {
namespace {

// One button of a set: its label as UTF-8 with "&" marking the mnemonic, the ID* value returned
// for it, and the role by which Qt places it in the row.
struct ButtonSpec {
    const char* text;
    int id;
    QMessageBox::ButtonRole role;
};

// List order matters: the default-button field of the type counts along it. An unknown set gives
// an empty list, which MessageBoxA takes as a bad type.
std::vector<ButtonSpec> buttonsOf(UINT set) {
    switch (set) {
        case MB_OK: return {{"OK", IDOK, QMessageBox::AcceptRole}};
        case MB_OKCANCEL:
            return {{"OK", IDOK, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        case MB_ABORTRETRYIGNORE:
            return {{"&Abort", IDABORT, QMessageBox::RejectRole},
                    {"&Retry", IDRETRY, QMessageBox::AcceptRole},
                    {"&Ignore", IDIGNORE, QMessageBox::ActionRole}};
        case MB_YESNOCANCEL:
            return {{"&Yes", IDYES, QMessageBox::YesRole},
                    {"&No", IDNO, QMessageBox::NoRole},
                    {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        case MB_YESNO: return {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}};
        case MB_RETRYCANCEL:
            return {{"&Retry", IDRETRY, QMessageBox::AcceptRole},
                    {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        case MB_CANCELTRYCONTINUE:
            return {{"Cancel", IDCANCEL, QMessageBox::RejectRole},
                    {"&Try Again", IDTRYAGAIN, QMessageBox::AcceptRole},
                    {"&Continue", IDCONTINUE, QMessageBox::ActionRole}};
        default: return {};
    }
}

// Must run on the QApplication's thread with a set buttonsOf knows, since an empty list would make
// order.size() - 1 wrap around.
int runBox(HWND owner, const QString& text, const QString& caption, UINT type) {
    const auto specs = buttonsOf(type & 0xF);
    QMessageBox box;
    box.setText(text);
    box.setWindowTitle(caption);
    box.setWindowModality(Qt::ApplicationModal);
    // The icon field is a number, not separate bits: 0x30 is the warning icon, not 0x10 and 0x20
    // together, so the whole field is compared.
    switch (type & 0xF0) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // For custom buttons exec() returns an opaque value, so the ID* result is looked up from the
    // clicked button instead.
    std::map<QAbstractButton*, int> ids;
    QAbstractButton* escape = nullptr;
    std::vector<QPushButton*> order;
    for (const auto& spec : specs) {
        QPushButton* b = box.addButton(QString::fromUtf8(spec.text), spec.role);
        ids[b] = spec.id;
        order.push_back(b);
        if (spec.id == IDCANCEL || (specs.size() == 1 && spec.id == IDOK)) escape = b;
    }
    // Clamped to the last button: MB_YESNO with MB_DEFBUTTON3 gives index 2, reduced to 1, so "No"
    // becomes the default.
    const std::size_t def = std::min<std::size_t>((type >> 8) & 0xF, order.size() - 1);
    box.setDefaultButton(order[def]);
    box.setEscapeButton(escape);
    std::unique_ptr<QWindow> ownerWindow;
    if (owner) {
        ownerWindow.reset(QWindow::fromWinId(WId(owner)));
        // Forces the native window into being; before that windowHandle() is null and the owner
        // could not be set ahead of showing the box.
        box.winId();
        if (box.windowHandle()) box.windowHandle()->setTransientParent(ownerWindow.get());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without a click answers as its Cancel or lone OK button, if it has one.
    if (!clicked) clicked = escape;
    if (!clicked) return 0;
    return ids.count(clicked) ? ids[clicked] : 0;
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    if (buttonsOf(type & 0xF).empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const QString t = QString::fromUtf8(text ? text : "");
    const QString c = QString::fromUtf8(caption ? caption : "Error");
    int result = 0;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A blocking queued call to the current thread would deadlock, hence the direct call. From
        // another thread the caller waits, so the lambda's references stay valid.
        if (QThread::currentThread() == app->thread())
            result = runBox(owner, t, c, type);
        else
            QMetaObject::invokeMethod(
                app, [&] { result = runBox(owner, t, c, type); }, Qt::BlockingQueuedConnection);
    } else if (QCoreApplication::instance() || !HaveDisplay()) {
        SetLastError(ERROR_NOT_SUPPORTED);  // no widgets without a display or beside a non-GUI application
        return 0;
    } else {
        // QApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "qthost";
        static char* argv[] = {name, nullptr};
        QApplication temporary(argc, argv);
        result = runBox(owner, t, c, type);
    }
    // A result of 0 can only mean failure, as every ID* value is nonzero.
    SetLastError(result ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED);
    return result;
}

}  // namespace win
