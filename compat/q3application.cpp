// q3::QApplication (see the header).
#include "compat/q3application.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "compat/qt3constants.h"

namespace q3 {

QApplication* applicationObject = nullptr;

namespace detail {

namespace {
/// Qt 3's own options: the number of vector entries each takes (0 = none).
int qt3Option(const char* arg, const char* next) {
  if (!std::strcmp(arg, "-reverse")) return 1;
  for (const char* opt : {"-style", "-session"}) {
    const size_t n = std::strlen(opt);
    if (!std::strncmp(arg, opt, n)) {
      if (arg[n] == '=') return 1;
      if (arg[n] == '\0') return next ? 2 : 1;
    }
  }
  return 0;
}
}  // namespace

Qt6Arguments::Qt6Arguments(int& argc, char** argv) {
  if (argc > 0 && argv && argv[0]) strings.emplace_back(argv[0]);
  else strings.emplace_back("qthost");
  int kept = argc > 0 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    const int taken = qt3Option(argv[i], i + 1 < argc ? argv[i + 1] : nullptr);
    if (taken == 0) {
      argv[kept++] = argv[i];
      continue;
    }
    std::string opt = argv[i];
    // Qt 6 reads "-style=X" as one option but "-session=X" not: split both.
    const size_t eq = opt.find('=');
    if (eq != std::string::npos) {
      strings.push_back(opt.substr(0, eq));
      strings.push_back(opt.substr(eq + 1));
    } else {
      strings.push_back(opt);
      if (taken == 2) strings.emplace_back(argv[i + 1]);
    }
    i += taken - 1;
  }
  if (argc > 0) {
    argc = kept;
    argv[kept] = nullptr;
  }
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  count = int(strings.size());
}

}  // namespace detail

QApplication::QApplication(int& argc, char** argv) : QApplication(new detail::Qt6Arguments(argc, argv)) {}

QApplication::QApplication(detail::Qt6Arguments* args)
    : ObjectBase<::QApplication>(args->count, args->pointers.data()), args_(args) {
  applicationObject = this;
  // Qt 3 ends the program when its main widget closes, not with the last window.
  setQuitOnLastWindowClosed(false);
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &QApplication::guiThreadAwake,
            Qt::DirectConnection);
}

QApplication::~QApplication() {
  disconnect(mainWidgetGone_);
  // Qt 3 destroyed the top-level widgets with the application.
  QList<QPointer<::QWidget>> windows;
  for (::QWidget* w : topLevelWidgets())
    if (!w->parentWidget()) windows.append(w);
  for (const QPointer<::QWidget>& w : windows) delete w.data();
  if (applicationObject == this) applicationObject = nullptr;
}

void QApplication::setMainWidget(::QWidget* widget) {
  if (mainWidget_) mainWidget_->removeEventFilter(this);
  disconnect(mainWidgetGone_);
  mainWidget_ = widget;
  if (widget) {
    widget->installEventFilter(this);
    mainWidgetGone_ = connect(widget, &QObject::destroyed, this, [this] { quit(); }, Qt::DirectConnection);
  }
}

bool QApplication::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mainWidget_ && e->type() == QEvent::Close) {
    // Whether the close is accepted is known only after the widget's own
    // handler: look once the event has been delivered.
    QPointer<::QWidget> w = mainWidget_;
    QTimer::singleShot(0, this, [this, w] {
      if (w && w == mainWidget_ && !w->isVisible()) quit();
    });
  }
  return ::QApplication::eventFilter(watched, e);
}

int QApplication::enter_loop() {
  QEventLoop loop;
  loops_.push_back(&loop);
  const int code = loop.exec();
  loops_.pop_back();
  return code;
}

void QApplication::exit_loop() {
  if (!loops_.empty()) loops_.back()->exit(0);
}

void QApplication::processEvents(int maxMilliseconds) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, maxMilliseconds);
}

void QApplication::processOneEvent() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int QApplication::winVersion() { return 0x30; }  // WV_XP

void QApplication::setReverseLayout(bool reverse) {
  ::QApplication::setLayoutDirection(reverse ? Qt::RightToLeft : Qt::LeftToRight);
}

bool QApplication::reverseLayout() { return ::QApplication::layoutDirection() == Qt::RightToLeft; }

void QApplication::setOverrideCursor(const QCursor& cursor, bool replace) {
  if (replace && ::QApplication::overrideCursor()) ::QApplication::changeOverrideCursor(cursor);
  else ::QApplication::setOverrideCursor(cursor);
}

void QApplication::setFont(const QFont& font, bool, const char* className) {
  ::QApplication::setFont(font, className);
}

void QApplication::setPalette(const QPalette& palette, bool, const char* className) {
  ::QApplication::setPalette(palette, className);
}

}  // namespace q3
