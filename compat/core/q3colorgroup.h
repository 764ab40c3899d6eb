// q3::QColorGroup: the colours of one widget state (one palette group).
#pragma once

#include <QBrush>
#include <QPalette>

namespace q3 {

class QColorGroup {
 public:
  /// Qt 3's roles; their values equal Qt 6's palette roles 0..15.
  enum ColorRole {
    Foreground,
    Button,
    Light,
    Midlight,
    Dark,
    Mid,
    Text,
    BrightText,
    ButtonText,
    Base,
    Background,
    Shadow,
    Highlight,
    HighlightedText,
    Link,
    LinkVisited,
    NColorRoles
  };

  /// All roles black, as Qt 3's default colour group.
  QColorGroup();
  /// A copy of one group of a palette.
  QColorGroup(const QPalette& palette, QPalette::ColorGroup group);

  /// The colour of a role; an unknown role reads as black.
  const QColor& color(int role) const { return brush(role).color(); }
  const QBrush& brush(int role) const;
  /// Sets a role's colour (a solid brush); an unknown role changes nothing.
  void setColor(int role, const QColor& color);
  void setBrush(int role, const QBrush& brush);

  const QColor& foreground() const { return color(Foreground); }
  const QColor& button() const { return color(Button); }
  const QColor& light() const { return color(Light); }
  const QColor& midlight() const { return color(Midlight); }
  const QColor& dark() const { return color(Dark); }
  const QColor& mid() const { return color(Mid); }
  const QColor& text() const { return color(Text); }
  const QColor& brightText() const { return color(BrightText); }
  const QColor& buttonText() const { return color(ButtonText); }
  const QColor& base() const { return color(Base); }
  const QColor& background() const { return color(Background); }
  const QColor& shadow() const { return color(Shadow); }
  const QColor& highlight() const { return color(Highlight); }
  const QColor& highlightedText() const { return color(HighlightedText); }
  const QColor& link() const { return color(Link); }
  const QColor& linkVisited() const { return color(LinkVisited); }

  /// Writes the sixteen roles into one group of a Qt 6 palette.
  void applyTo(QPalette& palette, QPalette::ColorGroup group) const;
  /// A Qt 6 palette whose three groups are this one.
  QPalette toPalette() const;

  bool operator==(const QColorGroup& other) const;
  bool operator!=(const QColorGroup& other) const { return !(*this == other); }

 private:
  QBrush brushes_[NColorRoles];
};

}  // namespace q3
