// What the button descriptions need beyond their declarations.
//
// A button wrapper can hold a compat button (one Python made, or one compat
// code made) or a plain Qt 6 button that Qt made itself (a dialog button
// box's, a tool bar's). The descriptions' [q3] methods run the Qt 3 default
// of the first non-virtually; the second gets the Qt 6 answer in Qt 3 values
// from the functions here.
//
// Protected methods run only on objects Python made (the parser refuses the
// others), which are always compat buttons: they are called through the
// object's derived class, whatever class it is, so
// QButton.mousePressEvent(pushButton, e) is as safe as
// pushButton.mousePressEvent(e).
//
// Everything here runs with the interpreter lock released, inside the
// wrappers' native calls.
#pragma once

#include "sip/sip.h"

#include "compat/widgets/q3buttonops.h"
#include "compat/widgets/q3checkbox.h"
#include "compat/widgets/q3pushbutton.h"
#include "compat/widgets/q3radiobutton.h"
#include "compat/qt3constants.h"
#include "qt/core/qkeysequence.h"
#include "qt/widgets/qwidget.h"

#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

namespace qtc {

/// A plain Qt 6 button's state in Qt 3 values (Off 0, NoChange 1, On 2).
int plainState(const ::QAbstractButton* b);
/// A plain Qt 6 button's toggle type in Qt 3 values.
int plainToggleType(const ::QAbstractButton* b);

}  // namespace qtc
