// Qt 3 constants and their translation to and from Qt 6.
//
// Overview: every integer constant whose value differs between Qt 3.0.5 and
// Qt 6 crosses the compat boundary through one function of this file, in
// both directions. The compat classes take and return Qt 3 values; Qt 6 sees
// only Qt 6 values.
//
// Implementation: small value tables and bit-by-bit maps. A Qt 6 value that
// Qt 3 never had maps to the nearest Qt 3 value where one is meaningful, or
// to the documented "none" result (`NotDelivered` for event types,
// `Key_unknown` for keys).
//
// Life cycle: stateless functions.
// Concurrency: pure functions, callable from any thread.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QSizePolicy>
#include <Qt>

class QWidget;

namespace q3 {

/// The Qt 3.0.5 values, as the application sees them.
namespace qt3 {

enum ButtonState {
  NoButton = 0x0000,
  LeftButton = 0x0001,
  RightButton = 0x0002,
  MidButton = 0x0004,
  MouseButtonMask = 0x00ff,
  ShiftButton = 0x0100,
  ControlButton = 0x0200,
  AltButton = 0x0400,
  KeyButtonMask = 0x0fff,
  Keypad = 0x4000
};

enum AccelModifier {
  SHIFT = 0x00200000,
  CTRL = 0x00400000,
  ALT = 0x00800000,
  MODIFIER_MASK = 0x00e00000,
  ASCII_ACCEL = 0x10000000,
  UNICODE_ACCEL = 0x10000000
};

enum AlignmentFlags {
  AlignAuto = 0x0000,
  AlignLeft = 0x0001,
  AlignRight = 0x0002,
  AlignHCenter = 0x0004,
  AlignJustify = 0x0008,
  AlignHorizontal_Mask = 0x000f,
  AlignTop = 0x0010,
  AlignBottom = 0x0020,
  AlignVCenter = 0x0040,
  AlignCenter = 0x0044,
  AlignVertical_Mask = 0x0070
};

enum TextFlags {
  SingleLine = 0x0080,
  DontClip = 0x0100,
  ExpandTabs = 0x0200,
  ShowPrefix = 0x0400,
  WordBreak = 0x0800,
  BreakAnywhere = 0x1000,
  DontPrint = 0x2000,
  NoAccel = 0x4000
};

enum Orientation { Horizontal = 0, Vertical = 1 };

enum FocusPolicy { NoFocus = 0, TabFocus = 1, ClickFocus = 2, StrongFocus = 3, WheelFocus = 7 };

enum FrameStyle {
  NoFrame = 0,
  Box = 1,
  Panel = 2,
  WinPanel = 3,
  HLine = 4,
  VLine = 5,
  StyledPanel = 6,
  PopupPanel = 7,
  MenuBarPanel = 8,
  ToolBarPanel = 9,
  LineEditPanel = 10,
  TabWidgetPanel = 11,
  MShape = 0x000f,
  Plain = 0x0010,
  Raised = 0x0020,
  Sunken = 0x0030,
  MShadow = 0x00f0
};

enum BackgroundMode {
  FixedColor = 0,
  FixedPixmap = 1,
  NoBackground = 2,
  PaletteForeground = 3,
  PaletteButton = 4,
  PaletteLight = 5,
  PaletteMidlight = 6,
  PaletteDark = 7,
  PaletteMid = 8,
  PaletteText = 9,
  PaletteBrightText = 10,
  PaletteBase = 11,
  PaletteBackground = 12,
  PaletteShadow = 13,
  PaletteHighlight = 14,
  PaletteHighlightedText = 15,
  PaletteButtonText = 16,
  PaletteLink = 17,
  PaletteLinkVisited = 18,
  X11ParentRelative = 19
};

enum WidgetFlags : unsigned {
  WX11BypassWM = 0x00000000,  // 0 on the platform the application was written for
  WType_TopLevel = 0x00000001,
  WType_Dialog = 0x00000002,
  WType_Popup = 0x00000004,
  WType_Desktop = 0x00000008,
  WType_Mask = 0x0000000f,
  WStyle_Customize = 0x00000010,
  WStyle_NormalBorder = 0x00000020,
  WStyle_DialogBorder = 0x00000040,
  WStyle_Title = 0x00000080,
  WStyle_SysMenu = 0x00000100,
  WStyle_Minimize = 0x00000200,
  WStyle_Maximize = 0x00000400,
  WStyle_MinMax = 0x00000600,
  WStyle_Tool = 0x00000800,
  WStyle_StaysOnTop = 0x00001000,
  WState_Polished = 0x00002000,
  WStyle_NoBorder = 0x00002000,
  WStyle_ContextHelp = 0x00004000,
  WStyle_Reserved = 0x00008000,
  WStyle_Mask = 0x0000fff0,
  WDestructiveClose = 0x00010000,
  WPaintDesktop = 0x00020000,
  WPaintUnclipped = 0x00040000,
  WPaintClever = 0x00080000,
  WResizeNoErase = 0x00100000,
  WMouseNoMask = 0x00200000,
  WStaticContents = 0x00400000,
  WRepaintNoErase = 0x00800000,
  WWinOwnDC = 0x01000000,
  WGroupLeader = 0x02000000,
  WShowModal = 0x04000000,
  WNoMousePropagation = 0x08000000,
  WSubWindow = 0x10000000
};

enum CursorShape {
  ArrowCursor = 0,
  UpArrowCursor = 1,
  CrossCursor = 2,
  WaitCursor = 3,
  IbeamCursor = 4,
  SizeVerCursor = 5,
  SizeHorCursor = 6,
  SizeBDiagCursor = 7,
  SizeFDiagCursor = 8,
  SizeAllCursor = 9,
  BlankCursor = 10,
  SplitVCursor = 11,
  SplitHCursor = 12,
  PointingHandCursor = 13,
  ForbiddenCursor = 14,
  WhatsThisCursor = 15,
  LastCursor = 15,
  BitmapCursor = 24
};

enum ArrowType { UpArrow = 0, DownArrow = 1, LeftArrow = 2, RightArrow = 3 };

enum FontWeight { Light = 25, Normal = 50, DemiBold = 63, Bold = 75, Black = 87 };

enum PaletteGroup { Disabled = 0, Active = 1, Inactive = 2 };

enum RasterOp {
  CopyROP = 0,
  OrROP = 1,
  XorROP = 2,
  NotAndROP = 3,
  EraseROP = 3,
  NotCopyROP = 4,
  NotOrROP = 5,
  NotXorROP = 6,
  AndROP = 7,
  NotEraseROP = 7,
  NotROP = 8,
  ClearROP = 9,
  SetROP = 10,
  NopROP = 11,
  AndNotROP = 12,
  OrNotROP = 13,
  NandROP = 14,
  NorROP = 15,
  LastROP = 15
};

enum FocusReason {
  MouseReason = 0,
  TabReason = 1,
  BacktabReason = 2,
  ActiveWindowReason = 3,
  PopupReason = 4,
  ShortcutReason = 5,
  OtherReason = 6
};

/// QDropEvent's actions (their names clash with event types here).
namespace drop {
enum Action { Copy = 0, Link = 1, Move = 2, Private = 3, UserAction = 100 };
}

enum SizeType { Fixed = 0, Minimum = 1, Ignored = 2, MinimumExpanding = 3, Maximum = 4, Preferred = 5, Expanding = 7 };

enum EventType {
  Timer = 1,
  MouseButtonPress = 2,
  MouseButtonRelease = 3,
  MouseButtonDblClick = 4,
  MouseMove = 5,
  KeyPress = 6,
  KeyRelease = 7,
  FocusIn = 8,
  FocusOut = 9,
  Enter = 10,
  Leave = 11,
  Paint = 12,
  Move = 13,
  Resize = 14,
  Create = 15,
  Destroy = 16,
  Show = 17,
  Hide = 18,
  Close = 19,
  Quit = 20,
  Reparent = 21,
  ShowMinimized = 22,
  ShowNormal = 23,
  WindowActivate = 24,
  WindowDeactivate = 25,
  ShowToParent = 26,
  HideToParent = 27,
  ShowMaximized = 28,
  ShowFullScreen = 29,
  Accel = 30,
  Wheel = 31,
  AccelAvailable = 32,
  CaptionChange = 33,
  IconChange = 34,
  ParentFontChange = 35,
  ApplicationFontChange = 36,
  ParentPaletteChange = 37,
  ApplicationPaletteChange = 38,
  PaletteChange = 39,
  Clipboard = 40,
  Speech = 42,
  SockAct = 50,
  AccelOverride = 51,
  DeferredDelete = 52,
  DragEnter = 60,
  DragMove = 61,
  DragLeave = 62,
  Drop = 63,
  DragResponse = 64,
  ChildInserted = 70,
  ChildRemoved = 71,
  LayoutHint = 72,
  ShowWindowRequest = 73,
  ActivateControl = 80,
  DeactivateControl = 81,
  ContextMenu = 82,
  User = 1000,
  MaxUser = 65535
};

enum Key {
  Key_Escape = 0x1000,
  Key_Tab = 0x1001,
  Key_Backtab = 0x1002,
  Key_Backspace = 0x1003,
  Key_Return = 0x1004,
  Key_Enter = 0x1005,
  Key_Insert = 0x1006,
  Key_Delete = 0x1007,
  Key_Pause = 0x1008,
  Key_Print = 0x1009,
  Key_SysReq = 0x100a,
  Key_Home = 0x1010,
  Key_End = 0x1011,
  Key_Left = 0x1012,
  Key_Up = 0x1013,
  Key_Right = 0x1014,
  Key_Down = 0x1015,
  Key_Prior = 0x1016,
  Key_PageUp = 0x1016,
  Key_Next = 0x1017,
  Key_PageDown = 0x1017,
  Key_Shift = 0x1020,
  Key_Control = 0x1021,
  Key_Meta = 0x1022,
  Key_Alt = 0x1023,
  Key_CapsLock = 0x1024,
  Key_NumLock = 0x1025,
  Key_ScrollLock = 0x1026,
  Key_F1 = 0x1030,
  Key_F35 = 0x1052,
  Key_Super_L = 0x1053,
  Key_Super_R = 0x1054,
  Key_Menu = 0x1055,
  Key_Hyper_L = 0x1056,
  Key_Hyper_R = 0x1057,
  Key_Help = 0x1058,
  Key_Direction_L = 0x1059,
  Key_Direction_R = 0x1060,
  Key_Space = 0x20,
  Key_A = 0x41,
  Key_AsciiTilde = 0x7e,
  Key_nobreakspace = 0xa0,
  Key_ydiaeresis = 0xff,
  Key_unknown = 0xffff
};

}  // namespace qt3

/// Result of `eventTypeToQt6` / `eventTypeFromQt6` for a type the other side lacks.
inline constexpr int NotDelivered = -1;

// Key codes (as in key events and the key part of accelerators).
int keyToQt6(int qt3Key);
int keyFromQt6(int qt6Key);

// Accelerator values: key code plus the SHIFT/CTRL/ALT/UNICODE_ACCEL bits.
int accelToQt6(int qt3Accel);
int accelFromQt6(int qt6Combination);

// Button state of mouse and key events: mouse buttons and modifier keys.
int buttonStateFromQt6(::Qt::MouseButtons buttons, ::Qt::KeyboardModifiers modifiers);
::Qt::MouseButtons mouseButtonsToQt6(int qt3State);
::Qt::KeyboardModifiers modifiersToQt6(int qt3State);
/// One mouse button (the `button()` of a mouse event).
int mouseButtonFromQt6(::Qt::MouseButton button);
::Qt::MouseButton mouseButtonToQt6(int qt3Button);

/// Event types; `NotDelivered` where the other side has no such event.
int eventTypeToQt6(int qt3Type);
int eventTypeFromQt6(int qt6Type);

::Qt::FocusPolicy focusPolicyToQt6(int qt3Policy);
int focusPolicyFromQt6(::Qt::FocusPolicy policy);

::Qt::Orientation orientationToQt6(int qt3Orientation);
int orientationFromQt6(::Qt::Orientation orientation);

/// Alignment bits together with the text flags Qt 3 packs into the same int.
int alignmentToQt6(int qt3Flags);
/// An item's alignment in a layout: without horizontal bits it fills its
/// cell's width (Qt 3), where text would take the leading edge.
::Qt::Alignment layoutAlignmentToQt6(int qt3Alignment);
int alignmentFromQt6(int qt6Flags);

/// Frame shapes: Qt 6 has 0..6; the Qt 3-only panels become a styled panel.
int frameShapeToQt6(int qt3Shape);
/// Shadows (Plain, Raised, Sunken) have the same values in both versions.
inline int frameShadowToQt6(int qt3Shadow) { return qt3Shadow & qt3::MShadow; }

/// Palette role a background mode paints with; `QPalette::NoRole` for the
/// modes that are not a palette colour (fixed colour/pixmap, none, parent).
QPalette::ColorRole backgroundModeToRole(int qt3Mode);
/// Background mode for a palette role (`PaletteBackground` for no role).
int backgroundModeFromRole(QPalette::ColorRole role);

/// Widget flags: window type and hints, plus the attributes and modality
/// that Qt 3 expressed as flag bits.
struct Qt6WidgetFlags {
  ::Qt::WindowFlags windowFlags;
  QList<::Qt::WidgetAttribute> attributes;
  ::Qt::WindowModality modality = ::Qt::NonModal;
};
Qt6WidgetFlags widgetFlagsToQt6(unsigned qt3Flags);
/// The Qt 3 flags a Qt 6 widget shows (window flags, attributes, modality).
unsigned widgetFlagsFromQt6(const QWidget* widget);
unsigned widgetFlagsFromQt6(::Qt::WindowFlags flags);
/// Applies translated flags to a widget that has just been constructed.
void applyWidgetFlags(QWidget* widget, unsigned qt3Flags);

::Qt::CursorShape cursorShapeToQt6(int qt3Shape);
int cursorShapeFromQt6(::Qt::CursorShape shape);

::Qt::ArrowType arrowTypeToQt6(int qt3Arrow);
int arrowTypeFromQt6(::Qt::ArrowType arrow);

/// Font weights: Qt 3's 0..99 scale against Qt 6's 1..1000 (100..900 named).
/// Between Qt 3's named weights the value is interpolated; Qt 6 -> Qt 3 -> Qt 6
/// keeps every named weight.
int fontWeightToQt6(int qt3Weight);
int fontWeightFromQt6(int qt6Weight);

/// Font style hints: Qt 3's are Qt 6's first six; Qt 6's monospace hint
/// reads as TypeWriter, its cursive and fantasy hints as AnyStyle.
int styleHintFromQt6(int qt6Hint);

/// Palette groups: Qt 3 numbers Disabled 0, Active 1, Inactive 2.
QPalette::ColorGroup paletteGroupToQt6(int qt3Group);
int paletteGroupFromQt6(QPalette::ColorGroup group);

/// Raster operations as painter composition modes (Copy is plain painting).
::QPainter::CompositionMode rasterOpToQt6(int qt3Op);
int rasterOpFromQt6(::QPainter::CompositionMode mode);

/// Focus reasons: Qt 6's menu-bar and "no" reasons read as Qt 3's Other.
::Qt::FocusReason focusReasonToQt6(int qt3Reason);
int focusReasonFromQt6(::Qt::FocusReason reason);

/// Drop actions: Qt 3's private and user actions travel as a copy in Qt 6;
/// Qt 6's target move reads as a move, its "ignore" as a copy (Qt 3's 0).
::Qt::DropAction dropActionToQt6(int qt3Action);
int dropActionFromQt6(::Qt::DropAction action);

QSizePolicy::Policy sizeTypeToQt6(int qt3Type);
int sizeTypeFromQt6(QSizePolicy::Policy policy);

/// Tab-bar shapes (RoundedAbove 0, RoundedBelow 1, TriangularAbove 2,
/// TriangularBelow 3) as Qt 6's QTabBar::Shape values (0, 1, 4, 5).
int tabShapeToQt6(int qt3Shape);

}  // namespace q3
