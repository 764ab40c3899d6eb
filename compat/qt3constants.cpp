// Qt 3 constants and their translation to and from Qt 6 (see the header).
#include "compat/qt3constants.h"

#include <QChar>
#include <QEvent>
#include <QWidget>

#include <iterator>

namespace q3 {

namespace {

// Qt 3 special keys are 0x1000 + n, Qt 6 ones 0x01000000 + n for the same n.
constexpr int kQt3Special = 0x1000;
constexpr int kQt6Special = 0x01000000;

bool isQt3SpecialOffset(int n) {
  return (n >= 0x00 && n <= 0x0a) || (n >= 0x10 && n <= 0x17) || (n >= 0x20 && n <= 0x26) || (n >= 0x30 && n <= 0x60);
}

struct Pair {
  int qt3;
  int qt6;
};

// Event types that both versions have; identical numbers are listed too so
// that the table is the whole truth.
constexpr Pair kEventTypes[] = {
    {1, QEvent::Timer},
    {2, QEvent::MouseButtonPress},
    {3, QEvent::MouseButtonRelease},
    {4, QEvent::MouseButtonDblClick},
    {5, QEvent::MouseMove},
    {6, QEvent::KeyPress},
    {7, QEvent::KeyRelease},
    {8, QEvent::FocusIn},
    {9, QEvent::FocusOut},
    {10, QEvent::Enter},
    {11, QEvent::Leave},
    {12, QEvent::Paint},
    {13, QEvent::Move},
    {14, QEvent::Resize},
    {15, QEvent::Create},
    {16, QEvent::Destroy},
    {17, QEvent::Show},
    {18, QEvent::Hide},
    {19, QEvent::Close},
    {20, QEvent::Quit},
    {21, QEvent::ParentChange},
    {24, QEvent::WindowActivate},
    {25, QEvent::WindowDeactivate},
    {26, QEvent::ShowToParent},
    {27, QEvent::HideToParent},
    {31, QEvent::Wheel},
    {33, QEvent::WindowTitleChange},
    {34, QEvent::WindowIconChange},
    {35, QEvent::FontChange},
    {36, QEvent::ApplicationFontChange},
    {38, QEvent::ApplicationPaletteChange},
    {39, QEvent::PaletteChange},
    {40, QEvent::Clipboard},
    {42, QEvent::Speech},
    {50, QEvent::SockAct},
    {51, QEvent::ShortcutOverride},
    {52, QEvent::DeferredDelete},
    {60, QEvent::DragEnter},
    {61, QEvent::DragMove},
    {62, QEvent::DragLeave},
    {63, QEvent::Drop},
    {64, QEvent::DragResponse},
    {70, QEvent::ChildAdded},
    {71, QEvent::ChildRemoved},
    {72, QEvent::LayoutRequest},
    {73, QEvent::ShowWindowRequest},
    {80, QEvent::ActivateControl},
    {81, QEvent::DeactivateControl},
    {82, QEvent::ContextMenu},
};

constexpr Pair kFocusPolicies[] = {
    {qt3::NoFocus, Qt::NoFocus},         {qt3::TabFocus, Qt::TabFocus},     {qt3::ClickFocus, Qt::ClickFocus},
    {qt3::StrongFocus, Qt::StrongFocus}, {qt3::WheelFocus, Qt::WheelFocus},
};

// Background modes 3..18 name palette roles; the role order differs.
constexpr Pair kBackgroundRoles[] = {
    {qt3::PaletteForeground, QPalette::WindowText},
    {qt3::PaletteButton, QPalette::Button},
    {qt3::PaletteLight, QPalette::Light},
    {qt3::PaletteMidlight, QPalette::Midlight},
    {qt3::PaletteDark, QPalette::Dark},
    {qt3::PaletteMid, QPalette::Mid},
    {qt3::PaletteText, QPalette::Text},
    {qt3::PaletteBrightText, QPalette::BrightText},
    {qt3::PaletteBase, QPalette::Base},
    {qt3::PaletteBackground, QPalette::Window},
    {qt3::PaletteShadow, QPalette::Shadow},
    {qt3::PaletteHighlight, QPalette::Highlight},
    {qt3::PaletteHighlightedText, QPalette::HighlightedText},
    {qt3::PaletteButtonText, QPalette::ButtonText},
    {qt3::PaletteLink, QPalette::Link},
    {qt3::PaletteLinkVisited, QPalette::LinkVisited},
};

// Window hints that Qt 3 expressed as WStyle_* bits.
struct HintBit {
  unsigned qt3;
  Qt::WindowType qt6;
};
constexpr HintBit kWindowHints[] = {
    {qt3::WStyle_Customize, Qt::CustomizeWindowHint},     {qt3::WStyle_Title, Qt::WindowTitleHint},
    {qt3::WStyle_SysMenu, Qt::WindowSystemMenuHint},      {qt3::WStyle_Minimize, Qt::WindowMinimizeButtonHint},
    {qt3::WStyle_Maximize, Qt::WindowMaximizeButtonHint}, {qt3::WStyle_StaysOnTop, Qt::WindowStaysOnTopHint},
    {qt3::WStyle_NoBorder, Qt::FramelessWindowHint},      {qt3::WStyle_ContextHelp, Qt::WindowContextHelpButtonHint},
};

struct AttributeBit {
  unsigned qt3;
  Qt::WidgetAttribute qt6;
};
constexpr AttributeBit kAttributes[] = {
    {qt3::WDestructiveClose, Qt::WA_DeleteOnClose},
    {qt3::WPaintUnclipped, Qt::WA_PaintUnclipped},
    {qt3::WMouseNoMask, Qt::WA_MouseNoMask},
    {qt3::WStaticContents, Qt::WA_StaticContents},
    {qt3::WNoMousePropagation, Qt::WA_NoMousePropagation},
};

template <std::size_t N>
int toQt6(const Pair (&table)[N], int qt3, int missing) {
  for (const Pair& p : table)
    if (p.qt3 == qt3) return p.qt6;
  return missing;
}

template <std::size_t N>
int fromQt6(const Pair (&table)[N], int qt6, int missing) {
  for (const Pair& p : table)
    if (p.qt6 == qt6) return p.qt3;
  return missing;
}

}  // namespace

int keyToQt6(int key) {
  if (key == qt3::Key_unknown) return Qt::Key_unknown;
  if (key >= kQt3Special && key < kQt3Special + 0x100) {
    const int n = key - kQt3Special;
    return isQt3SpecialOffset(n) ? kQt6Special + n : int(Qt::Key_unknown);
  }
  // Qt 3 had lower-case Latin-1 key codes; Qt 6 reports those keys upper-case.
  if (key >= 0xe0 && key <= 0xfe && key != 0xf7) return key - 0x20;
  if (key >= 0 && key < 0x100) return key;
  return Qt::Key_unknown;
}

int keyFromQt6(int key) {
  if (key >= kQt6Special && key < kQt6Special + 0x100) {
    const int n = key - kQt6Special;
    return isQt3SpecialOffset(n) ? kQt3Special + n : int(qt3::Key_unknown);
  }
  // Unicode keys above Latin-1 would collide with Qt 3's special keys.
  if (key >= 0 && key < 0x100) return key;
  return qt3::Key_unknown;
}

int accelToQt6(int accel) {
  int mods = 0;
  if (accel & qt3::SHIFT) mods |= Qt::SHIFT;
  if (accel & qt3::CTRL) mods |= Qt::CTRL;
  if (accel & qt3::ALT) mods |= Qt::ALT;
  const int code = accel & 0xffff;
  if (accel & qt3::UNICODE_ACCEL) return mods | QChar(char16_t(code)).toUpper().unicode();
  return code ? mods | keyToQt6(code) : mods;
}

int accelFromQt6(int combination) {
  int result = 0;
  if (combination & Qt::SHIFT) result |= qt3::SHIFT;
  if (combination & Qt::CTRL) result |= qt3::CTRL;
  if (combination & Qt::ALT) result |= qt3::ALT;
  const int key = combination & ~int(Qt::KeyboardModifierMask);
  return key ? result | keyFromQt6(key) : result;
}

// The buttons Qt 3 knew; its MouseButtonMask reserves the whole low byte.
constexpr int kMouseButtons = qt3::LeftButton | qt3::RightButton | qt3::MidButton;

int buttonStateFromQt6(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Qt 6's extra button bits overlap Qt 3's modifier bits: keep the three.
  int state = int(buttons) & kMouseButtons;
  if (modifiers & Qt::ShiftModifier) state |= qt3::ShiftButton;
  if (modifiers & Qt::ControlModifier) state |= qt3::ControlButton;
  if (modifiers & Qt::AltModifier) state |= qt3::AltButton;
  if (modifiers & Qt::KeypadModifier) state |= qt3::Keypad;
  return state;
}

Qt::MouseButtons mouseButtonsToQt6(int state) { return Qt::MouseButtons(state & kMouseButtons); }

Qt::KeyboardModifiers modifiersToQt6(int state) {
  Qt::KeyboardModifiers m;
  if (state & qt3::ShiftButton) m |= Qt::ShiftModifier;
  if (state & qt3::ControlButton) m |= Qt::ControlModifier;
  if (state & qt3::AltButton) m |= Qt::AltModifier;
  if (state & qt3::Keypad) m |= Qt::KeypadModifier;
  return m;
}

int mouseButtonFromQt6(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return qt3::LeftButton;
    case Qt::RightButton: return qt3::RightButton;
    case Qt::MiddleButton: return qt3::MidButton;
    default: return qt3::NoButton;
  }
}

Qt::MouseButton mouseButtonToQt6(int button) {
  switch (button) {
    case qt3::LeftButton: return Qt::LeftButton;
    case qt3::RightButton: return Qt::RightButton;
    case qt3::MidButton: return Qt::MiddleButton;
    default: return Qt::NoButton;
  }
}

int eventTypeToQt6(int type) {
  if (type == 0) return QEvent::None;
  if (type >= qt3::User && type <= qt3::MaxUser) return type;
  if (type == qt3::ParentPaletteChange) return QEvent::PaletteChange;
  return toQt6(kEventTypes, type, NotDelivered);
}

int eventTypeFromQt6(int type) {
  if (type == QEvent::None) return 0;
  if (type >= QEvent::User && type <= QEvent::MaxUser) return type;
  return fromQt6(kEventTypes, type, NotDelivered);
}

Qt::FocusPolicy focusPolicyToQt6(int policy) { return Qt::FocusPolicy(toQt6(kFocusPolicies, policy, Qt::NoFocus)); }

int focusPolicyFromQt6(Qt::FocusPolicy policy) { return fromQt6(kFocusPolicies, policy, qt3::NoFocus); }

Qt::Orientation orientationToQt6(int o) { return o == qt3::Vertical ? Qt::Vertical : Qt::Horizontal; }

int orientationFromQt6(Qt::Orientation o) { return o == Qt::Vertical ? qt3::Vertical : qt3::Horizontal; }

int alignmentToQt6(int f) {
  int r = 0;
  // Qt 3's left and right are absolute; its "auto" is Qt 6's leading edge.
  switch (f & (qt3::AlignLeft | qt3::AlignRight)) {
    case 0:
      if (!(f & (qt3::AlignHCenter | qt3::AlignJustify))) r |= Qt::AlignLeft;
      break;
    case qt3::AlignLeft: r |= Qt::AlignLeft | Qt::AlignAbsolute; break;
    case qt3::AlignRight: r |= Qt::AlignRight | Qt::AlignAbsolute; break;
    default: r |= Qt::AlignLeft | Qt::AlignRight | Qt::AlignAbsolute; break;
  }
  if (f & qt3::AlignHCenter) r |= Qt::AlignHCenter;
  if (f & qt3::AlignJustify) r |= Qt::AlignJustify;
  // Vertical bits and the text flags sit one bit higher in Qt 6.
  r |= (f & (qt3::AlignVertical_Mask | 0x7f80)) << 1;
  return r;
}

::Qt::Alignment layoutAlignmentToQt6(int f) {
  int r = alignmentToQt6(f);
  if (!(f & qt3::AlignHorizontal_Mask)) r &= ~int(Qt::AlignLeft);
  return ::Qt::Alignment(r);
}

int alignmentFromQt6(int f) {
  int r = 0;
  if (f & Qt::AlignAbsolute)
    r |= f & (Qt::AlignLeft | Qt::AlignRight);
  else if (f & Qt::AlignRight)
    r |= qt3::AlignRight;  // trailing edge
  if (f & Qt::AlignHCenter) r |= qt3::AlignHCenter;
  if (f & Qt::AlignJustify) r |= qt3::AlignJustify;
  r |= (f >> 1) & (qt3::AlignVertical_Mask | 0x7f80);
  return r;
}

int frameShapeToQt6(int shape) {
  return shape >= qt3::NoFrame && shape <= qt3::StyledPanel ? shape : int(qt3::StyledPanel);
}

QPalette::ColorRole backgroundModeToRole(int mode) {
  return QPalette::ColorRole(toQt6(kBackgroundRoles, mode, QPalette::NoRole));
}

int backgroundModeFromRole(QPalette::ColorRole role) { return fromQt6(kBackgroundRoles, role, qt3::PaletteBackground); }

Qt6WidgetFlags widgetFlagsToQt6(unsigned f) {
  Qt6WidgetFlags r;
  Qt::WindowFlags type = Qt::Widget;
  // A Qt 6 desktop window stands for the screen itself: Qt can neither
  // show nor delete one that an application made, so Qt 3's desktop type
  // only makes the widget a window, of the type its other bits give.
  if (f & qt3::WType_Popup)
    type = Qt::Popup;
  else if (f & qt3::WType_Dialog)
    type = Qt::Dialog;
  else if (f & qt3::WStyle_Tool)
    type = Qt::Tool;
  else if (f & qt3::WSubWindow)
    type = Qt::SubWindow;
  else if (f & (qt3::WType_TopLevel | qt3::WType_Desktop))
    type = Qt::Window;
  r.windowFlags = type;
  for (const HintBit& h : kWindowHints)
    if (f & h.qt3) r.windowFlags |= h.qt6;
  for (const AttributeBit& a : kAttributes)
    if (f & a.qt3) r.attributes.append(a.qt6);
  if (f & qt3::WShowModal) r.modality = Qt::ApplicationModal;
  return r;
}

unsigned widgetFlagsFromQt6(Qt::WindowFlags flags) {
  unsigned r = 0;
  switch (flags & Qt::WindowType_Mask) {
    case Qt::Window: r |= qt3::WType_TopLevel; break;
    case Qt::Dialog: r |= qt3::WType_TopLevel | qt3::WType_Dialog; break;
    case Qt::Popup: r |= qt3::WType_TopLevel | qt3::WType_Popup; break;
    case Qt::Tool: r |= qt3::WType_TopLevel | qt3::WStyle_Tool; break;
    case Qt::Desktop: r |= qt3::WType_TopLevel | qt3::WType_Desktop; break;
    case Qt::SubWindow: r |= qt3::WSubWindow; break;
    default: break;
  }
  // Without "customize", Qt 6 fills in the decoration hints itself, as Qt 3
  // gave such a window its normal border: they are not the application's.
  const bool customized = flags & Qt::CustomizeWindowHint;
  for (const HintBit& h : kWindowHints)
    if ((flags & h.qt6) && (customized || h.qt3 == qt3::WStyle_StaysOnTop || h.qt3 == qt3::WStyle_NoBorder)) r |= h.qt3;
  return r;
}

unsigned widgetFlagsFromQt6(const QWidget* w) {
  unsigned r = widgetFlagsFromQt6(w->windowFlags());
  for (const AttributeBit& a : kAttributes)
    if (w->testAttribute(a.qt6)) r |= a.qt3;
  if (w->windowModality() != Qt::NonModal) r |= qt3::WShowModal;
  return r;
}

void applyWidgetFlags(QWidget* w, unsigned f) {
  const Qt6WidgetFlags t = widgetFlagsToQt6(f);
  if (t.windowFlags != Qt::Widget) w->setWindowFlags(t.windowFlags);
  for (Qt::WidgetAttribute a : t.attributes) w->setAttribute(a);
  if (t.modality != Qt::NonModal) w->setWindowModality(t.modality);
}

Qt::CursorShape cursorShapeToQt6(int shape) {
  if ((shape >= qt3::ArrowCursor && shape <= qt3::WhatsThisCursor) || shape == qt3::BitmapCursor)
    return Qt::CursorShape(shape);
  return Qt::ArrowCursor;
}

int cursorShapeFromQt6(Qt::CursorShape shape) {
  if ((shape >= Qt::ArrowCursor && shape <= Qt::WhatsThisCursor) || shape == Qt::BitmapCursor) return shape;
  if (shape == Qt::BusyCursor) return qt3::WaitCursor;
  if (shape == Qt::OpenHandCursor || shape == Qt::ClosedHandCursor) return qt3::PointingHandCursor;
  return qt3::ArrowCursor;
}

Qt::ArrowType arrowTypeToQt6(int arrow) {
  return arrow >= qt3::UpArrow && arrow <= qt3::RightArrow ? Qt::ArrowType(arrow + 1) : Qt::NoArrow;
}

int arrowTypeFromQt6(Qt::ArrowType arrow) {
  return arrow >= Qt::UpArrow && arrow <= Qt::RightArrow ? int(arrow) - 1 : int(qt3::UpArrow);
}

namespace {
// Corresponding points of the two weight scales; linear in between.
constexpr Pair kWeights[] = {
    {0, 100},         {12, 200}, {qt3::Light, 300}, {qt3::Normal, 400}, {57, 500}, {qt3::DemiBold, 600},
    {qt3::Bold, 700}, {81, 800}, {qt3::Black, 900}, {99, 1000}};

int interpolate(int v, int Pair::*from, int Pair::*to) {
  const int n = int(std::size(kWeights));
  if (v <= kWeights[0].*from) return kWeights[0].*to;
  for (int i = 1; i < n; ++i) {
    const Pair& a = kWeights[i - 1];
    const Pair& b = kWeights[i];
    if (v <= b.*from) return a.*to + ((v - a.*from) * (b.*to - a.*to) + (b.*from - a.*from) / 2) / (b.*from - a.*from);
  }
  return kWeights[n - 1].*to;
}
}  // namespace

int fontWeightToQt6(int weight) { return interpolate(weight, &Pair::qt3, &Pair::qt6); }
int fontWeightFromQt6(int weight) { return interpolate(weight, &Pair::qt6, &Pair::qt3); }

int styleHintFromQt6(int hint) {
  constexpr int kTypeWriter = 2, kAnyStyle = 5, kMonospace = 7;  // QFont::StyleHint
  if (hint >= 0 && hint <= kAnyStyle) return hint;
  return hint == kMonospace ? kTypeWriter : kAnyStyle;
}

QPalette::ColorGroup paletteGroupToQt6(int g) {
  switch (g) {
    case qt3::Disabled: return QPalette::Disabled;
    case qt3::Inactive: return QPalette::Inactive;
    default: return QPalette::Active;
  }
}

int paletteGroupFromQt6(QPalette::ColorGroup g) {
  switch (g) {
    case QPalette::Disabled: return qt3::Disabled;
    case QPalette::Inactive: return qt3::Inactive;
    default: return qt3::Active;
  }
}

namespace {
constexpr Pair kRasterOps[] = {
    {qt3::CopyROP, ::QPainter::CompositionMode_SourceOver},
    {qt3::OrROP, ::QPainter::RasterOp_SourceOrDestination},
    {qt3::XorROP, ::QPainter::RasterOp_SourceXorDestination},
    {qt3::NotAndROP, ::QPainter::RasterOp_NotSourceAndDestination},
    {qt3::NotCopyROP, ::QPainter::RasterOp_NotSource},
    {qt3::NotOrROP, ::QPainter::RasterOp_NotSourceOrDestination},
    {qt3::NotXorROP, ::QPainter::RasterOp_NotSourceXorDestination},
    {qt3::AndROP, ::QPainter::RasterOp_SourceAndDestination},
    {qt3::NotROP, ::QPainter::RasterOp_NotDestination},
    {qt3::ClearROP, ::QPainter::RasterOp_ClearDestination},
    {qt3::SetROP, ::QPainter::RasterOp_SetDestination},
    {qt3::NopROP, ::QPainter::CompositionMode_Destination},
    {qt3::AndNotROP, ::QPainter::RasterOp_SourceAndNotDestination},
    {qt3::OrNotROP, ::QPainter::RasterOp_SourceOrNotDestination},
    {qt3::NandROP, ::QPainter::RasterOp_NotSourceOrNotDestination},
    {qt3::NorROP, ::QPainter::RasterOp_NotSourceAndNotDestination},
};
}  // namespace

::QPainter::CompositionMode rasterOpToQt6(int op) {
  return ::QPainter::CompositionMode(toQt6(kRasterOps, op, ::QPainter::CompositionMode_SourceOver));
}

int rasterOpFromQt6(::QPainter::CompositionMode mode) { return fromQt6(kRasterOps, mode, qt3::CopyROP); }

Qt::FocusReason focusReasonToQt6(int r) {
  if (r >= qt3::MouseReason && r <= qt3::ShortcutReason) return Qt::FocusReason(r);
  return Qt::OtherFocusReason;
}

int focusReasonFromQt6(Qt::FocusReason r) {
  if (r >= Qt::MouseFocusReason && r <= Qt::ShortcutFocusReason) return int(r);
  return qt3::OtherReason;
}

Qt::DropAction dropActionToQt6(int a) {
  switch (a) {
    case qt3::drop::Link: return Qt::LinkAction;
    case qt3::drop::Move: return Qt::MoveAction;
    default: return Qt::CopyAction;
  }
}

int dropActionFromQt6(Qt::DropAction a) {
  switch (a) {
    case Qt::LinkAction: return qt3::drop::Link;
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return qt3::drop::Move;
    default: return qt3::drop::Copy;
  }
}

QSizePolicy::Policy sizeTypeToQt6(int type) {
  switch (type) {
    case qt3::Fixed: return QSizePolicy::Fixed;
    case qt3::Minimum: return QSizePolicy::Minimum;
    case qt3::Ignored: return QSizePolicy::Ignored;
    case qt3::MinimumExpanding: return QSizePolicy::MinimumExpanding;
    case qt3::Maximum: return QSizePolicy::Maximum;
    case qt3::Expanding: return QSizePolicy::Expanding;
    default: return QSizePolicy::Preferred;
  }
}

int sizeTypeFromQt6(QSizePolicy::Policy policy) {
  return policy == QSizePolicy::Ignored ? int(qt3::Ignored) : int(policy);
}

int tabShapeToQt6(int shape) {
  constexpr int kShapes[] = {0, 1, 4, 5};
  return shape >= 0 && shape < 4 ? kShapes[shape] : 0;
}

}  // namespace q3
