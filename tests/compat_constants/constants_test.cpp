// Every translated Qt 3 constant, both ways, as tables of (name, Qt 3, Qt 6).
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <QApplication>
#include <QFont>

#include "compat/qt3constants.h"
#include "compat/core/qt3events.h"

namespace {

using namespace q3;

// Checks the translation functions between Qt 3 and Qt 6 numbers by comparing their results with
// hand-written pairs. Values that survive a round trip go into Row tables and through
// checkBothWays; values that several inputs share, or that one side lacks, get separate one-way
// expectations with the fallback spelled out. The flag, mouse and key tests use row types of their
// own, because there one Qt 3 number corresponds to several Qt 6 values, or the result depends on
// the event. The tests share no state and can run in any order; one of them creates a
// QApplication, since it needs a real widget.
struct Row {
  const char* name;
  int qt3;
  int qt6;
};

// Rows that translate exactly both ways.
template <typename To, typename From>
void checkBothWays(const std::vector<Row>& rows, To to, From from) {
  // A table passed here must be one-to-one: if two rows shared a Qt 6 value, `from` could satisfy
  // just one of them. The expectations are non-fatal, so a bad row does not hide the ones after
  // it, and the trace names the row that failed. Values are compared as ints, so callers wrap
  // functions that take an enum in a lambda that casts.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(to(r.qt3), r.qt6);
    EXPECT_EQ(from(r.qt6), r.qt3);
  }
}

// Named keys from 0x1000 up get new numbers, while the printable Latin-1 rows, such as 'A' at
// 0x41, pair a character code with the Qt 6 key for it. The exact pairs come first, then the lossy
// cases in each direction.
TEST(Qt3Constants, KeyCodes) {
  std::vector<Row> rows = {
      {"Escape", 0x1000, Qt::Key_Escape},
      {"Tab", 0x1001, Qt::Key_Tab},
      {"Backtab", 0x1002, Qt::Key_Backtab},
      {"Backspace", 0x1003, Qt::Key_Backspace},
      {"Return", 0x1004, Qt::Key_Return},
      {"Enter", 0x1005, Qt::Key_Enter},
      {"Insert", 0x1006, Qt::Key_Insert},
      {"Delete", 0x1007, Qt::Key_Delete},
      {"Pause", 0x1008, Qt::Key_Pause},
      {"Print", 0x1009, Qt::Key_Print},
      {"SysReq", 0x100a, Qt::Key_SysReq},
      {"Home", 0x1010, Qt::Key_Home},
      {"End", 0x1011, Qt::Key_End},
      {"Left", 0x1012, Qt::Key_Left},
      {"Up", 0x1013, Qt::Key_Up},
      {"Right", 0x1014, Qt::Key_Right},
      {"Down", 0x1015, Qt::Key_Down},
      {"Prior", 0x1016, Qt::Key_PageUp},
      {"Next", 0x1017, Qt::Key_PageDown},
      {"Shift", 0x1020, Qt::Key_Shift},
      {"Control", 0x1021, Qt::Key_Control},
      {"Meta", 0x1022, Qt::Key_Meta},
      {"Alt", 0x1023, Qt::Key_Alt},
      {"CapsLock", 0x1024, Qt::Key_CapsLock},
      {"NumLock", 0x1025, Qt::Key_NumLock},
      {"ScrollLock", 0x1026, Qt::Key_ScrollLock},
      {"Super_L", 0x1053, Qt::Key_Super_L},
      {"Super_R", 0x1054, Qt::Key_Super_R},
      {"Menu", 0x1055, Qt::Key_Menu},
      {"Hyper_L", 0x1056, Qt::Key_Hyper_L},
      {"Hyper_R", 0x1057, Qt::Key_Hyper_R},
      {"Help", 0x1058, Qt::Key_Help},
      {"Direction_L", 0x1059, Qt::Key_Direction_L},
      {"Direction_R", 0x1060, Qt::Key_Direction_R},
      {"unknown", 0xffff, Qt::Key_unknown},
      {"Space", 0x20, Qt::Key_Space},
      {"A", 0x41, Qt::Key_A},
      {"0", 0x30, Qt::Key_0},
      {"AsciiTilde", 0x7e, Qt::Key_AsciiTilde},
      {"nobreakspace", 0xa0, Qt::Key_nobreakspace},
      {"Agrave", 0xc0, Qt::Key_Agrave},
      {"multiply", 0xd7, Qt::Key_multiply},
      {"ssharp", 0xdf, Qt::Key_ssharp},
      {"division", 0xf7, Qt::Key_division},
      {"ydiaeresis", 0xff, Qt::Key_ydiaeresis},
  };
  // Adds F1 to F35 by offset, relying on both ranges being consecutive: f = 4 gives 0x1034 for F5,
  // and f = 34 gives 0x1052, just below Super_L at 0x1053. These rows share one name, so a failure
  // is told apart by its values.
  for (int f = 0; f < 35; ++f) rows.push_back({"F-key", 0x1030 + f, Qt::Key_F1 + f});
  checkBothWays(rows, keyToQt6, keyFromQt6);

  // One way: Qt 3's lower-case Latin-1 keys and keys only one side has.
  const Row oneWay[] = {{"agrave", 0xe0, Qt::Key_Agrave},
                        {"thorn", 0xfe, Qt::Key_THORN},
                        {"gap 0x100b", 0x100b, Qt::Key_unknown},
                        {"gap 0x1200", 0x1200, Qt::Key_unknown}};
  // These stay out of the two-way table because their results already have another Qt 3 partner:
  // 0xe0 becomes Key_Agrave, which goes back to 0xc0, and the gaps become Key_unknown, which goes
  // back to 0xffff.
  for (const Row& r : oneWay) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(keyToQt6(r.qt3), r.qt6);
  }
  const Row fromOnly[] = {{"Clear", 0xffff, Qt::Key_Clear},
                          {"AltGr", 0xffff, Qt::Key_AltGr},
                          {"Cyrillic letter", 0xffff, 0x0416},
                          {"Back", 0xffff, Qt::Key_Back}};
  // Keys that Qt 3 cannot express collapse to its unknown code 0xffff, which would return as
  // Key_unknown. The Cyrillic row shows that a character code beyond Latin-1 must not leak through
  // as a Qt 3 key.
  for (const Row& r : fromOnly) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(keyFromQt6(r.qt6), r.qt3);
  }
}

// An accelerator packs modifier bits and a key code into one int, and both parts need translating:
// SHIFT+F1 is 0x00200000 | 0x1030 in Qt 3, so moving the modifier bit alone would leave a wrong
// key.
TEST(Qt3Constants, Accelerators) {
  // The row with three modifiers has 0x00e00000, the sum of the shift, control and alt bits
  // 0x00200000, 0x00400000 and 0x00800000. The modifier-only row has a key part of 0, which must
  // stay 0 and not turn into Key_unknown.
  checkBothWays(
      {
          {"CTRL+Q", 0x00400000 | 'Q', int(Qt::CTRL) | Qt::Key_Q},
          {"SHIFT+F1", 0x00200000 | 0x1030, int(Qt::SHIFT) | Qt::Key_F1},
          {"ALT+Left", 0x00800000 | 0x1012, int(Qt::ALT) | Qt::Key_Left},
          {"CTRL+SHIFT+ALT+Escape", 0x00e00000 | 0x1000, int(Qt::CTRL | Qt::SHIFT | Qt::ALT) | Qt::Key_Escape},
          {"plain key", 'X', Qt::Key_X},
          {"modifier only", 0x00400000, int(Qt::CTRL)},
      },
      accelToQt6, accelFromQt6);
  // UNICODE_ACCEL: the character, upper-cased, with no Meta bit.
  EXPECT_EQ(accelToQt6(0x10000000 | 'q'), int(Qt::Key_Q));
  // Bit 0x10000000 is also the value of Qt 6's Qt::META, so copying it would yield Ctrl+Meta+Q.
  // Here it is dropped, the control bit still moves to Qt::CTRL, and 'q' (0x71) becomes Key_Q
  // (0x51).
  EXPECT_EQ(accelToQt6(0x10000000 | 0x00400000 | 'q'), int(Qt::CTRL) | Qt::Key_Q);
  // Qt 6's Meta has no Qt 3 accelerator bit: dropped, never read as UNICODE_ACCEL.
  EXPECT_EQ(accelFromQt6(int(Qt::META) | Qt::Key_A), 'A');
}

// Qt 3 keeps mouse buttons and keyboard modifiers in one int, where Qt 6 has two separate flag
// sets. The test therefore checks one joining function and two splitting ones.
TEST(Qt3Constants, ButtonState) {
  // One packed Qt 3 state beside the two Qt 6 sets it splits into.
  struct StateRow {
    const char* name;
    int qt3;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
  };
  const StateRow rows[] = {
      {"none", 0, Qt::NoButton, Qt::NoModifier},
      {"left", 1, Qt::LeftButton, Qt::NoModifier},
      {"right", 2, Qt::RightButton, Qt::NoModifier},
      {"mid", 4, Qt::MiddleButton, Qt::NoModifier},
      {"all buttons", 7, Qt::LeftButton | Qt::RightButton | Qt::MiddleButton, Qt::NoModifier},
      {"shift", 0x100, Qt::NoButton, Qt::ShiftModifier},
      {"control", 0x200, Qt::NoButton, Qt::ControlModifier},
      {"alt", 0x400, Qt::NoButton, Qt::AltModifier},
      {"keypad", 0x4000, Qt::NoButton, Qt::KeypadModifier},
      {"left+ctrl+shift", 0x301, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier},
  };
  for (const StateRow& r : rows) {
    SCOPED_TRACE(r.name);
    // Joining left with control and shift gives 1 | 0x200 | 0x100 = 0x301. The next two checks
    // split that number again, and each half must ignore the other's bits: the buttons of 0x301
    // are just LeftButton.
    EXPECT_EQ(buttonStateFromQt6(r.buttons, r.mods), r.qt3);
    EXPECT_EQ(mouseButtonsToQt6(r.qt3), r.buttons);
    EXPECT_EQ(modifiersToQt6(r.qt3), r.mods);
  }
  // Qt 6-only buttons and Meta would collide with Qt 3 modifier bits: dropped.
  EXPECT_EQ(buttonStateFromQt6(Qt::ExtraButton6 | Qt::BackButton, Qt::MetaModifier), 0);

  // The single-button functions are separate from the state functions above, as an event's own
  // button is one enum value and not a set. The lambdas cast because the Qt 6 side takes and
  // returns the enum.
  checkBothWays(
      {{"no", 0, Qt::NoButton},
       {"left", 1, Qt::LeftButton},
       {"right", 2, Qt::RightButton},
       {"mid", 4, Qt::MiddleButton}},
      [](int b) { return int(mouseButtonToQt6(b)); }, [](int b) { return mouseButtonFromQt6(Qt::MouseButton(b)); });
}

// Many types have the same number in both versions, which makes the exceptions easy to miss:
// FontChange, ChildAdded and LayoutRequest are renumbered in Qt 6. User types pass through
// unchanged, as 1003 shows, up to MaxUser.
TEST(Qt3Constants, EventTypes) {
  checkBothWays(
      {
          {"None", 0, QEvent::None},
          {"Timer", 1, QEvent::Timer},
          {"MouseButtonPress", 2, QEvent::MouseButtonPress},
          {"MouseButtonRelease", 3, QEvent::MouseButtonRelease},
          {"MouseButtonDblClick", 4, QEvent::MouseButtonDblClick},
          {"MouseMove", 5, QEvent::MouseMove},
          {"KeyPress", 6, QEvent::KeyPress},
          {"KeyRelease", 7, QEvent::KeyRelease},
          {"FocusIn", 8, QEvent::FocusIn},
          {"FocusOut", 9, QEvent::FocusOut},
          {"Enter", 10, QEvent::Enter},
          {"Leave", 11, QEvent::Leave},
          {"Paint", 12, QEvent::Paint},
          {"Move", 13, QEvent::Move},
          {"Resize", 14, QEvent::Resize},
          {"Create", 15, QEvent::Create},
          {"Destroy", 16, QEvent::Destroy},
          {"Show", 17, QEvent::Show},
          {"Hide", 18, QEvent::Hide},
          {"Close", 19, QEvent::Close},
          {"Quit", 20, QEvent::Quit},
          {"Reparent", 21, QEvent::ParentChange},
          {"WindowActivate", 24, QEvent::WindowActivate},
          {"WindowDeactivate", 25, QEvent::WindowDeactivate},
          {"ShowToParent", 26, QEvent::ShowToParent},
          {"HideToParent", 27, QEvent::HideToParent},
          {"Wheel", 31, QEvent::Wheel},
          {"CaptionChange", 33, QEvent::WindowTitleChange},
          {"IconChange", 34, QEvent::WindowIconChange},
          {"ParentFontChange", 35, QEvent::FontChange},
          {"ApplicationFontChange", 36, QEvent::ApplicationFontChange},
          {"ApplicationPaletteChange", 38, QEvent::ApplicationPaletteChange},
          {"PaletteChange", 39, QEvent::PaletteChange},
          {"Clipboard", 40, QEvent::Clipboard},
          {"Speech", 42, QEvent::Speech},
          {"SockAct", 50, QEvent::SockAct},
          {"AccelOverride", 51, QEvent::ShortcutOverride},
          {"DeferredDelete", 52, QEvent::DeferredDelete},
          {"DragEnter", 60, QEvent::DragEnter},
          {"DragMove", 61, QEvent::DragMove},
          {"DragLeave", 62, QEvent::DragLeave},
          {"Drop", 63, QEvent::Drop},
          {"DragResponse", 64, QEvent::DragResponse},
          {"ChildInserted", 70, QEvent::ChildAdded},
          {"ChildRemoved", 71, QEvent::ChildRemoved},
          {"LayoutHint", 72, QEvent::LayoutRequest},
          {"ShowWindowRequest", 73, QEvent::ShowWindowRequest},
          {"ActivateControl", 80, QEvent::ActivateControl},
          {"DeactivateControl", 81, QEvent::DeactivateControl},
          {"ContextMenu", 82, QEvent::ContextMenu},
          {"User", 1000, QEvent::User},
          {"User+3", 1003, 1003},
          {"MaxUser", 65535, QEvent::MaxUser},
      },
      eventTypeToQt6, eventTypeFromQt6);
  // PaletteChange goes back to 39, so 37 cannot stand in the two-way table. Passing 37 through
  // unchanged would produce Qt 6's ApplicationLayoutDirectionChange instead.
  EXPECT_EQ(eventTypeToQt6(37), QEvent::PaletteChange);  // ParentPaletteChange, one way
  // Qt 3 types without a Qt 6 event; Qt 6 types (some reusing Qt 3 numbers) Qt 3 never had.
  for (int qt3 : {22, 23, 28, 29, 30, 32, 41, 100, 999}) EXPECT_EQ(eventTypeToQt6(qt3), NotDelivered) << qt3;
  // Reused numbers are why an unknown type needs an explicit refusal: ApplicationWindowIconChange
  // is 35 in Qt 6, which a Qt 3 program would read as ParentFontChange. The number is streamed
  // into the message since these loops set no trace.
  for (int qt6 : {int(QEvent::ThreadChange), int(QEvent::FocusAboutToChange), int(QEvent::ApplicationWindowIconChange),
                  int(QEvent::ApplicationLayoutDirectionChange), int(QEvent::Polish), int(QEvent::ChildPolished),
                  int(QEvent::ActivationChange), int(QEvent::WindowStateChange), int(QEvent::ToolTip),
                  int(QEvent::HoverEnter), int(QEvent::MetaCall), int(QEvent::UpdateRequest)})
    EXPECT_EQ(eventTypeFromQt6(qt6), NotDelivered) << qt6;
}

// Both enums look alike by name but not by value, so a plain cast would go wrong.
TEST(Qt3Constants, FocusPolicyAndOrientation) {
  // Qt 6 adds a bit to the stronger policies: StrongFocus is 3 in Qt 3 and 11 in Qt 6, WheelFocus
  // 7 and 15.
  checkBothWays(
      {{"NoFocus", 0, Qt::NoFocus},
       {"TabFocus", 1, Qt::TabFocus},
       {"ClickFocus", 2, Qt::ClickFocus},
       {"StrongFocus", 3, Qt::StrongFocus},
       {"WheelFocus", 7, Qt::WheelFocus}},
      [](int v) { return int(focusPolicyToQt6(v)); }, [](int v) { return focusPolicyFromQt6(Qt::FocusPolicy(v)); });
  // Qt 6 numbers Horizontal 1 and Vertical 2, so a cast of Qt 3's Vertical, 1, would come out as
  // Horizontal.
  checkBothWays(
      {{"Horizontal", 0, Qt::Horizontal}, {"Vertical", 1, Qt::Vertical}},
      [](int v) { return int(orientationToQt6(v)); }, [](int v) { return orientationFromQt6(Qt::Orientation(v)); });
}

// Alignment and text flags share one int, and the same bit means different things in the two
// versions: 0x10 is AlignTop in Qt 3 but AlignAbsolute in Qt 6.
TEST(Qt3Constants, AlignmentAndTextFlags) {
  // A Qt 3 value without horizontal bits follows the layout direction, which is Qt 6's plain
  // AlignLeft; an explicit left or right also needs AlignAbsolute, or a right-to-left layout would
  // mirror it. Hence AlignTop (0x10) gains AlignLeft, and loses it again on the way back. The text
  // flag rows carry a horizontal alignment so that this default stays out of their expected
  // values.
  checkBothWays(
      {
          {"AlignAuto", 0x0, Qt::AlignLeft},
          {"AlignLeft", 0x1, Qt::AlignLeft | Qt::AlignAbsolute},
          {"AlignRight", 0x2, Qt::AlignRight | Qt::AlignAbsolute},
          {"AlignHCenter", 0x4, Qt::AlignHCenter},
          {"AlignJustify", 0x8, Qt::AlignJustify},
          {"AlignTop", 0x10, Qt::AlignLeft | Qt::AlignTop},
          {"AlignBottom", 0x20, Qt::AlignLeft | Qt::AlignBottom},
          {"AlignVCenter", 0x40, Qt::AlignLeft | Qt::AlignVCenter},
          {"AlignCenter", 0x44, Qt::AlignCenter},
          {"Right|Bottom", 0x22, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignBottom},
          {"SingleLine", 0x80 | 0x1, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignAbsolute},
          {"DontClip", 0x100 | 0x4, Qt::TextDontClip | Qt::AlignHCenter},
          {"ExpandTabs", 0x200 | 0x4, Qt::TextExpandTabs | Qt::AlignHCenter},
          {"ShowPrefix", 0x400 | 0x4, Qt::TextShowMnemonic | Qt::AlignHCenter},
          {"WordBreak", 0x800 | 0x4, Qt::TextWordWrap | Qt::AlignHCenter},
          {"BreakAnywhere", 0x1000 | 0x4, Qt::TextWrapAnywhere | Qt::AlignHCenter},
          {"DontPrint", 0x2000 | 0x4, Qt::TextDontPrint | Qt::AlignHCenter},
          {"NoAccel", 0x4000 | 0x4, Qt::TextHideMnemonic | Qt::AlignHCenter},
      },
      alignmentToQt6, alignmentFromQt6);
  // Without AlignAbsolute this is an edge that mirrors, which Qt 3 cannot say. It becomes a fixed
  // right, and translating 0x2 back adds AlignAbsolute, so the pair is one-way.
  EXPECT_EQ(alignmentFromQt6(Qt::AlignRight), 0x2);  // Qt 6's trailing edge
}

// Checked towards Qt 6 only, because several Qt 3 shapes end up as one.
TEST(Qt3Constants, FrameShapesAndShadows) {
  for (int shape = 0; shape <= 6; ++shape) EXPECT_EQ(frameShapeToQt6(shape), shape);
  // Shapes 7 to 11 have no separate counterpart and all become 6, QFrame::StyledPanel. Passed
  // through, they would be numbers that QFrame has no shape for.
  for (int shape = 7; shape <= 11; ++shape) EXPECT_EQ(frameShapeToQt6(shape), 6) << shape;
  EXPECT_EQ(frameShadowToQt6(qt3::Plain), 0x10);
  EXPECT_EQ(frameShadowToQt6(qt3::Raised), 0x20);
  // A Qt 3 frame style may hold shape and shadow together; the shape bits of Box must be masked
  // off so that just the shadow, 0x30, remains.
  EXPECT_EQ(frameShadowToQt6(qt3::Sunken | qt3::Box), 0x30);
}

// No fixed offset links the two numberings: PaletteForeground goes from 3 to 0, PaletteBase from
// 11 to 9 and PaletteButtonText from 16 to 8. Each mode therefore needs its own row.
TEST(Qt3Constants, BackgroundModes) {
  checkBothWays(
      {
          {"PaletteForeground", 3, QPalette::WindowText},
          {"PaletteButton", 4, QPalette::Button},
          {"PaletteLight", 5, QPalette::Light},
          {"PaletteMidlight", 6, QPalette::Midlight},
          {"PaletteDark", 7, QPalette::Dark},
          {"PaletteMid", 8, QPalette::Mid},
          {"PaletteText", 9, QPalette::Text},
          {"PaletteBrightText", 10, QPalette::BrightText},
          {"PaletteBase", 11, QPalette::Base},
          {"PaletteBackground", 12, QPalette::Window},
          {"PaletteShadow", 13, QPalette::Shadow},
          {"PaletteHighlight", 14, QPalette::Highlight},
          {"PaletteHighlightedText", 15, QPalette::HighlightedText},
          {"PaletteButtonText", 16, QPalette::ButtonText},
          {"PaletteLink", 17, QPalette::Link},
          {"PaletteLinkVisited", 18, QPalette::LinkVisited},
      },
      [](int m) { return int(backgroundModeToRole(m)); },
      [](int r) { return backgroundModeFromRole(QPalette::ColorRole(r)); });
  // Modes that name no palette role, and 19, just past the last one, give NoRole. Since they share
  // that result, no way back is checked.
  for (int mode : {0, 1, 2, 19}) EXPECT_EQ(backgroundModeToRole(mode), QPalette::NoRole) << mode;
}

// One Qt 3 flag word spreads over three places in Qt 6: window flags, a list of widget attributes,
// and the modality. The blocks below check these in turn, then the bits that must vanish.
TEST(Qt3Constants, WidgetFlags) {
  // A separate row type, because the Qt 3 word is unsigned and the Qt 6 side is a Qt::WindowFlags
  // set.
  struct FlagRow {
    const char* name;
    unsigned qt3;
    Qt::WindowFlags qt6;
  };
  const FlagRow rows[] = {
      {"child", 0, Qt::Widget},
      {"TopLevel", qt3::WType_TopLevel, Qt::Window},
      {"Dialog", qt3::WType_TopLevel | qt3::WType_Dialog, Qt::Dialog},
      {"Popup", qt3::WType_TopLevel | qt3::WType_Popup, Qt::Popup},
      {"Tool", qt3::WType_TopLevel | qt3::WStyle_Tool, Qt::Tool},
      {"SubWindow", qt3::WSubWindow, Qt::SubWindow},
      {"Customize+Title+SysMenu", qt3::WType_TopLevel | qt3::WStyle_Customize | qt3::WStyle_Title | qt3::WStyle_SysMenu,
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint},
      {"MinMax", qt3::WType_TopLevel | qt3::WStyle_Customize | qt3::WStyle_MinMax,
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint},
      {"StaysOnTop", qt3::WType_TopLevel | qt3::WStyle_StaysOnTop, Qt::Window | Qt::WindowStaysOnTopHint},
      {"NoBorder", qt3::WType_TopLevel | qt3::WStyle_NoBorder, Qt::Window | Qt::FramelessWindowHint},
      {"ContextHelp", qt3::WType_TopLevel | qt3::WStyle_Customize | qt3::WStyle_ContextHelp,
       Qt::Window | Qt::CustomizeWindowHint | Qt::WindowContextHelpButtonHint},
  };
  // The way back has to compare the whole window type and not single bits: in Qt 6, Dialog, Popup
  // and Tool contain the Window bit, and Tool contains the bits of both Popup and Dialog. A bit
  // test would report a tool window as a popup too.
  for (const FlagRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(widgetFlagsToQt6(r.qt3).windowFlags, r.qt6);
    EXPECT_EQ(widgetFlagsFromQt6(r.qt6), r.qt3);
  }
  // Qt 6's desktop type is the screen's own, which Qt cannot show or delete
  // for an application: Qt 3's makes a window of the other bits' type.
  const FlagRow desktop[] = {
      {"Desktop", qt3::WType_Desktop, Qt::Window},
      {"TopLevel+Desktop", qt3::WType_TopLevel | qt3::WType_Desktop, Qt::Window},
      {"Desktop+Dialog", qt3::WType_Desktop | qt3::WType_Dialog, Qt::Dialog},
      {"Desktop+Popup+Customize", qt3::WType_Desktop | qt3::WType_Popup | qt3::WStyle_Customize,
       Qt::Popup | Qt::CustomizeWindowHint},
  };
  // One-way, since the desktop bit leaves no mark in the result: Qt::Window goes back to
  // WType_TopLevel alone, as the table above requires. The first row also shows that WType_Desktop
  // without WType_TopLevel still gives a window.
  for (const FlagRow& r : desktop) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(widgetFlagsToQt6(r.qt3).windowFlags, r.qt6);
  }
  // A Qt 3 flag whose Qt 6 form is a widget attribute, not a window flag.
  struct AttrRow {
    const char* name;
    unsigned qt3;
    Qt::WidgetAttribute qt6;
  };
  const AttrRow attrs[] = {{"DestructiveClose", qt3::WDestructiveClose, Qt::WA_DeleteOnClose},
                           {"PaintUnclipped", qt3::WPaintUnclipped, Qt::WA_PaintUnclipped},
                           {"MouseNoMask", qt3::WMouseNoMask, Qt::WA_MouseNoMask},
                           {"StaticContents", qt3::WStaticContents, Qt::WA_StaticContents},
                           {"NoMousePropagation", qt3::WNoMousePropagation, Qt::WA_NoMousePropagation}};
  for (const AttrRow& a : attrs) {
    SCOPED_TRACE(a.name);
    const Qt6WidgetFlags t = widgetFlagsToQt6(a.qt3);
    // This must be fatal, because front() on an empty list is undefined. It also catches a flag
    // that sets a second attribute. A failure here leaves the whole test, so later rows and checks
    // do not run.
    ASSERT_EQ(t.attributes.size(), 1);
    EXPECT_EQ(t.attributes.front(), a.qt6);
  }
  // Modality is neither a flag nor an attribute in Qt 6, so it has its own field in the result.
  EXPECT_EQ(widgetFlagsToQt6(qt3::WShowModal).modality, Qt::ApplicationModal);
  // Hints with no Qt 6 meaning translate to nothing.
  for (unsigned bit : {unsigned(qt3::WPaintDesktop), unsigned(qt3::WPaintClever), unsigned(qt3::WResizeNoErase),
                       unsigned(qt3::WRepaintNoErase), unsigned(qt3::WWinOwnDC), unsigned(qt3::WGroupLeader)}) {
    const Qt6WidgetFlags t = widgetFlagsToQt6(bit);
    // Qt::Widget is 0, so this says that no window flag at all was set, and the next line that no
    // attribute was either.
    EXPECT_EQ(t.windowFlags, Qt::Widget) << bit;
    EXPECT_TRUE(t.attributes.isEmpty()) << bit;
  }
}

// Applies translated flags to a real widget and reads them back from it, which covers the parts
// that window flags alone cannot carry: delete-on-close and modality.
TEST(Qt3Constants, WidgetFlagsOnAWidget) {
  // QApplication keeps a reference to argc, so the variable must outlive it. The application must
  // also exist before the widget is made and go after it, which the order of these locals ensures.
  int argc = 0;
  QApplication app(argc, nullptr);
  QWidget w;
  applyWidgetFlags(&w, qt3::WType_TopLevel | qt3::WStyle_StaysOnTop | qt3::WDestructiveClose | qt3::WShowModal);
  EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
  // This overload takes the widget itself, not its window flags, so it can recover
  // WDestructiveClose from the attribute and WShowModal from the modality. The full word must come
  // back, with no extra bits.
  EXPECT_EQ(widgetFlagsFromQt6(&w),
            unsigned(qt3::WType_TopLevel | qt3::WStyle_StaysOnTop | qt3::WDestructiveClose | qt3::WShowModal));
  // The widget is on the stack, so closing it with this attribute still set would make Qt delete
  // an object that was not allocated with new.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
}

// Shapes 0 to 15 and the bitmap cursor have equal numbers in both versions; the interest is in
// what lies between and beyond.
TEST(Qt3Constants, CursorShapes) {
  std::vector<Row> rows;
  for (int s = 0; s <= 15; ++s) rows.push_back({"shape", s, s});
  rows.push_back({"Bitmap", 24, Qt::BitmapCursor});
  checkBothWays(
      rows, [](int v) { return int(cursorShapeToQt6(v)); },
      [](int v) { return cursorShapeFromQt6(Qt::CursorShape(v)); });
  // Cursors that Qt 3 lacks take the nearest meaning where there is one, otherwise the arrow. Both
  // targets already belong to exact pairs, so these are one-way.
  EXPECT_EQ(cursorShapeFromQt6(Qt::BusyCursor), qt3::WaitCursor);
  EXPECT_EQ(cursorShapeFromQt6(Qt::DragCopyCursor), qt3::ArrowCursor);
  // Passed through unchanged, 16 would be Qt 6's BusyCursor.
  EXPECT_EQ(cursorShapeToQt6(16), Qt::ArrowCursor);  // not a Qt 3 shape
}

TEST(Qt3Constants, ArrowsWeightsAndPaletteGroups) {
  // Qt 6 puts NoArrow at 0, which shifts the real arrows up by one: Qt 3's Up is 0 and Qt 6's is
  // 1.
  checkBothWays(
      {{"Up", 0, Qt::UpArrow}, {"Down", 1, Qt::DownArrow}, {"Left", 2, Qt::LeftArrow}, {"Right", 3, Qt::RightArrow}},
      [](int v) { return int(arrowTypeToQt6(v)); }, [](int v) { return arrowTypeFromQt6(Qt::ArrowType(v)); });
  // Qt 3 weights run from 0 to 99 and Qt 6's from 100 to 1000, with uneven steps: 50 is 400, 57 is
  // 500 and 63 is 600. The rows fix both ends and the named weights between them, so a single
  // scale factor would not pass.
  checkBothWays({{"0", 0, 100},
                 {"12", 12, 200},
                 {"Light", 25, QFont::Light},
                 {"Normal", 50, QFont::Normal},
                 {"57", 57, QFont::Medium},
                 {"DemiBold", 63, QFont::DemiBold},
                 {"Bold", 75, QFont::Bold},
                 {"81", 81, QFont::ExtraBold},
                 {"Black", 87, QFont::Black},
                 {"99", 99, 1000}},
                fontWeightToQt6, fontWeightFromQt6);
  // Between the named weights: still bold when Qt 3 said bold (above Normal).
  EXPECT_GT(fontWeightToQt6(51), int(QFont::Normal));
  // The inequality is strict on both sides of Normal: rounding 49 or 51 to the nearest named
  // weight would give 400 and fail.
  EXPECT_LT(fontWeightToQt6(49), int(QFont::Normal));
  // Hints up to AnyStyle kept their numbers. The three later ones have to be folded into this
  // range: Monospace has a close match in TypeWriter, the other two fall back to AnyStyle.
  for (int h = QFont::Helvetica; h <= QFont::AnyStyle; ++h) EXPECT_EQ(styleHintFromQt6(h), h);
  EXPECT_EQ(styleHintFromQt6(QFont::Monospace), int(QFont::TypeWriter));
  EXPECT_EQ(styleHintFromQt6(QFont::Cursive), int(QFont::AnyStyle));
  EXPECT_EQ(styleHintFromQt6(QFont::Fantasy), int(QFont::AnyStyle));
  // Disabled and Active trade places: Qt 6 has Active as 0 and Disabled as 1, so a cast would show
  // enabled widgets in disabled colours.
  checkBothWays(
      {{"Disabled", 0, QPalette::Disabled}, {"Active", 1, QPalette::Active}, {"Inactive", 2, QPalette::Inactive}},
      [](int v) { return int(paletteGroupToQt6(v)); },
      [](int v) { return paletteGroupFromQt6(QPalette::ColorGroup(v)); });
}

TEST(Qt3Constants, RasterOps) {
  // The names are easy to mix up, so check them on bits. With source 1100 and destination 1010,
  // AndNot is source and not destination, 0100, while NotAnd is not source and destination, 0010.
  // Nand, not (source and destination), equals not source or not destination, which is the Qt 6
  // name it is paired with; Nor follows the same rule.
  checkBothWays(
      {{"Copy", 0, QPainter::CompositionMode_SourceOver},
       {"Or", 1, QPainter::RasterOp_SourceOrDestination},
       {"Xor", 2, QPainter::RasterOp_SourceXorDestination},
       {"NotAnd", 3, QPainter::RasterOp_NotSourceAndDestination},
       {"NotCopy", 4, QPainter::RasterOp_NotSource},
       {"NotOr", 5, QPainter::RasterOp_NotSourceOrDestination},
       {"NotXor", 6, QPainter::RasterOp_NotSourceXorDestination},
       {"And", 7, QPainter::RasterOp_SourceAndDestination},
       {"Not", 8, QPainter::RasterOp_NotDestination},
       {"Clear", 9, QPainter::RasterOp_ClearDestination},
       {"Set", 10, QPainter::RasterOp_SetDestination},
       {"Nop", 11, QPainter::CompositionMode_Destination},
       {"AndNot", 12, QPainter::RasterOp_SourceAndNotDestination},
       {"OrNot", 13, QPainter::RasterOp_SourceOrNotDestination},
       {"Nand", 14, QPainter::RasterOp_NotSourceOrNotDestination},
       {"Nor", 15, QPainter::RasterOp_NotSourceAndNotDestination}},
      [](int v) { return int(rasterOpToQt6(v)); }, [](int v) { return rasterOpFromQt6(QPainter::CompositionMode(v)); });
  // An unknown operation falls back to plain drawing, the same result as 0, so it has no way back.
  EXPECT_EQ(rasterOpToQt6(16), QPainter::CompositionMode_SourceOver);  // not a Qt 3 operation
}

// Qt 3 tells a handler the button state before and after the event, while a Qt 6 event holds just
// the state after it. The earlier state must be worked out from the event type and its button.
TEST(Qt3Events, MouseStateBeforeAndAfter) {
  // Hides the outer Row inside this test; the last three fields are the expected Qt 3 numbers.
  struct Row {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;  // Qt 6: after the event
    Qt::KeyboardModifiers mods;
    int qt3Button, state, stateAfter;
  };
  // A press takes its own button out to get the earlier state: right with left held has 3 after
  // and 3 - 2 = 1 before. A release puts it back: 0 after, 1 before. A double click counts as a
  // press, 0x104 to 0x100, and a move changes nothing, so both states are 0x202.
  const Row rows[] = {
      {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1, 0, 1},
      {"right press with left held", QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
       Qt::NoModifier, 2, 1, 3},
      {"left release", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 1, 1, 0},
      {"double click mid, shift", QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, Qt::ShiftModifier, 4,
       0x100, 0x104},
      {"move with right, ctrl", QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Qt::ControlModifier, 0, 0x202, 0x202},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The two positions are arbitrary; no expectation depends on them.
    const QMouseEvent e(r.type, QPointF(3, 4), QPointF(13, 14), r.button, r.buttons, r.mods);
    EXPECT_EQ(mouseButton(&e), r.qt3Button);
    EXPECT_EQ(mouseState(&e), r.state);
    EXPECT_EQ(mouseStateAfter(&e), r.stateAfter);
  }
}

// For keys the gap is the other way round from the mouse: the event's modifiers are those before
// it, and the state after has to be derived when the key is itself a modifier.
TEST(Qt3Events, KeyCodesTextAndState) {
  struct Row {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers mods;  // as the window system reports them: before the event
    QString text;
    int code, ascii, state, stateAfter;
  };
  // The code comes from the key and the ASCII value from the text, so "a" gives 'A' and 'a', and e
  // acute gives 0xc9 and 0xe9. Empty text gives 0, as does the euro sign, which is outside
  // Latin-1. Pressing shift turns state 0 into 0x100 afterwards; releasing control turns 0x200
  // into 0.
  const Row rows[] = {
      {"a", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", 'A', 'a', 0, 0},
      {"shift+a", QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A', 0x100, 0x100},
      {"escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", 0x1000, 0x1b, 0, 0},
      {"F5", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, "", 0x1034, 0, 0, 0},
      {"shift pressed", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, "", 0x1020, 0, 0, 0x100},
      {"ctrl released", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, "", 0x1021, 0, 0x200, 0},
      {"euro sign", QEvent::KeyPress, 0x20ac, Qt::NoModifier, QString(QChar(0x20ac)), 0xffff, 0, 0, 0},
      {"e acute", QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xe9)), 0xc9, 0xe9, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString& text = r.text;
    const QKeyEvent e(r.type, r.key, r.mods, text);
    EXPECT_EQ(keyCode(&e), r.code);
    EXPECT_EQ(keyAscii(&e), r.ascii);
    EXPECT_EQ(keyState(&e), r.state);
    EXPECT_EQ(keyStateAfter(&e), r.stateAfter);
  }
}

// Two small enums whose numbers overlap with different meanings, plus the Qt 6 values that have to
// be folded into Qt 3's.
TEST(Qt3Constants, FocusReasonsAndDropActions) {
  checkBothWays(
      {{"Mouse", 0, Qt::MouseFocusReason},
       {"Tab", 1, Qt::TabFocusReason},
       {"Backtab", 2, Qt::BacktabFocusReason},
       {"ActiveWindow", 3, Qt::ActiveWindowFocusReason},
       {"Popup", 4, Qt::PopupFocusReason},
       {"Shortcut", 5, Qt::ShortcutFocusReason},
       {"Other", 6, Qt::OtherFocusReason}},
      [](int v) { return int(focusReasonToQt6(v)); }, [](int v) { return focusReasonFromQt6(Qt::FocusReason(v)); });
  // MenuBarFocusReason is 6 in Qt 6 too, but Qt 3's 6 means Other, and goes back to
  // OtherFocusReason. The equal number is a coincidence, not a pair.
  EXPECT_EQ(focusReasonFromQt6(Qt::MenuBarFocusReason), 6);
  EXPECT_EQ(focusReasonFromQt6(Qt::NoFocusReason), 6);
  // Qt 6's actions are bit values, with Copy 1, Move 2 and Link 4, so a cast would turn Qt 3's
  // Link, 1, into a copy.
  checkBothWays(
      {{"Copy", 0, Qt::CopyAction}, {"Link", 1, Qt::LinkAction}, {"Move", 2, Qt::MoveAction}},
      [](int v) { return int(dropActionToQt6(v)); }, [](int v) { return dropActionFromQt6(Qt::DropAction(v)); });
  // Actions without a Qt 6 counterpart become a copy, which leaves the source's data in place,
  // unlike a move.
  EXPECT_EQ(dropActionToQt6(3), Qt::CopyAction);    // Private
  EXPECT_EQ(dropActionToQt6(100), Qt::CopyAction);  // UserAction
  // TargetMoveAction is a kind of move and becomes 2. IgnoreAction becomes 0, which is Copy in Qt
  // 3, so a caller cannot tell a refused drop from a copy by this number.
  EXPECT_EQ(dropActionFromQt6(Qt::TargetMoveAction), 2);
  EXPECT_EQ(dropActionFromQt6(Qt::IgnoreAction), 0);
}

// Ignored is the one that differs: 2 in Qt 3, but 13 in Qt 6, which builds its policies from grow
// (1), expand (2), shrink (4) and ignore (8) bits. A cast of 2 would give the expand bit alone,
// which is no named policy.
TEST(Qt3Constants, SizeTypes) {
  checkBothWays(
      {{"Fixed", 0, QSizePolicy::Fixed},
       {"Minimum", 1, QSizePolicy::Minimum},
       {"Ignored", 2, QSizePolicy::Ignored},
       {"MinimumExpanding", 3, QSizePolicy::MinimumExpanding},
       {"Maximum", 4, QSizePolicy::Maximum},
       {"Preferred", 5, QSizePolicy::Preferred},
       {"Expanding", 7, QSizePolicy::Expanding}},
      [](int v) { return int(sizeTypeToQt6(v)); }, [](int v) { return sizeTypeFromQt6(QSizePolicy::Policy(v)); });
}

}  // namespace
