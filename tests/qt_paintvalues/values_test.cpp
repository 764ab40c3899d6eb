// The value classes seen from both sides: what Python builds is checked on
// the Qt 6 object it made, palettes come from the toolkit as an application
// hands them out, and an icon set's Python setPixmap is called from C++.
#include "sip/sip.h"
#include "sipclassbase.h"
#include "sipclass_QBrush.h"
#include "sipclass_QCursor.h"
#include "sipclass_QFont.h"
#include "sipclass_QIconSet.h"
#include "sipclass_QPalette.h"
#include "sipclass_QPen.h"
#include "sipclass_QPixmap.h"

#include "compat/core/q3iconset.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QTemporaryDir>

#include <string>

namespace {

PyObject* ns = nullptr;

using qthost_test::pendingError;

/// Runs Python statements in the test namespace; "" or the error they raised.
std::string run(const std::string& code) { return qthost_test::runIn(ns, code); }

/// Binds `name` to a new Python-owned object (as the toolkit's copies are).
template <class T>
void bind(const char* name, T* value, PyTypeObject* cls) {
  PyObject* o = sipWrapNew(value, cls);
  ASSERT_NE(o, nullptr) << pendingError();
  PyDict_SetItemString(ns, name, o);
  Py_DECREF(o);
}

/// The native object of a Python name.
template <class T>
T* native(const char* name, PyTypeObject* cls) {
  PyObject* o = PyDict_GetItemString(ns, name);
  int err = 0;
  void* p = o ? sipConvertToCpp(o, cls, &err) : nullptr;
  EXPECT_NE(p, nullptr) << name << ": " << pendingError();
  return static_cast<T*>(p);
}

QPixmap filled(int w, int h, Qt::GlobalColor c) {
  QPixmap pm(w, h);
  pm.fill(c);
  return pm;
}

/// Qt 3's colour groups (Disabled 0, Active 1, Inactive 2) in Qt 6.
const QPalette::ColorGroup kGroups[] = {QPalette::Disabled, QPalette::Active, QPalette::Inactive};

/// A palette whose every group and role has a colour of its own.
QPalette distinctPalette() {
  QPalette p = QApplication::palette();
  for (int g = 0; g < 3; ++g)
    for (int r = 0; r < 16; ++r) p.setColor(kGroups[g], QPalette::ColorRole(r), QColor(10 + 50 * g, 10 * r, 7));
  return p;
}

class Values : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (app) return;  // one application and interpreter for every fixture
    static int argc = 1;
    static char arg0[] = "values_test";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run("import sys, gc, io\n"
                  "sys.path.insert(0, '" QTHOST_BINARY_DIR "')\n"
                  "from qt import *\n"
                  "def rgb(c): return (c.red(), c.green(), c.blue())\n"
                  "def expect(got, want, what=''):\n"
                  "    if got != want: raise AssertionError(f'{what}: {got!r} != {want!r}')\n"
                  "ROLES = ['foreground', 'button', 'light', 'midlight', 'dark', 'mid', 'text', 'brightText',\n"
                  "         'buttonText', 'base', 'background', 'shadow', 'highlight', 'highlightedText',\n"
                  "         'link', 'linkVisited']\n"),
              "");
  }
  void SetUp() override { bind("p", new QPalette(distinctPalette()), sipClass_QPalette); }
  QPalette* palette() { return native<QPalette>("p", sipClass_QPalette); }
  static QApplication* app;
};
QApplication* Values::app = nullptr;

TEST_F(Values, PaletteColourPerGroupAndRole) {
  // Every way of reading a colour gives the Qt 6 palette's colour of the
  // group and role, with Qt 3's group numbers.
  EXPECT_EQ(run("for g, name in [(QPalette.Disabled, 'disabled'), (QPalette.Active, 'active'),\n"
                "                (QPalette.Normal, 'normal'), (QPalette.Inactive, 'inactive')]:\n"
                "    group = getattr(p, name)()\n"
                "    qt6 = {0: 1, 1: 0, 2: 2}[g]\n"
                "    for r, accessor in enumerate(ROLES):\n"
                "        want = (10 + 50 * [1, 0, 2].index(qt6), 10 * r, 7)\n"
                "        what = f'{name} {accessor}'\n"
                "        expect(rgb(p.color(g, r)), want, what)\n"
                "        expect(rgb(p.brush(g, r).color()), want, what)\n"
                "        expect(rgb(group.color(r)), want, what)\n"
                "        expect(rgb(group.brush(r).color()), want, what)\n"
                "        expect(rgb(getattr(group, accessor)()), want, what)\n"),
            "");
}

TEST_F(Values, PaletteChangesInOneGroupOrAll) {
  ASSERT_EQ(run("p.setColor(QPalette.Disabled, QColorGroup.Text, QColor(1, 2, 3))\n"
                "p.setColor(QColorGroup.Base, QColor(4, 5, 6))\n"
                "p.setBrush(QPalette.Inactive, QColorGroup.Button, QBrush(QColor(7, 8, 9)))\n"
                "p.setBrush(QColorGroup.Light, QBrush(QColor(9, 9, 9), Qt.Dense4Pattern))\n"),
            "");
  QPalette* q = palette();
  const QPalette before = distinctPalette();
  EXPECT_EQ(q->color(QPalette::Disabled, QPalette::Text), QColor(1, 2, 3));
  EXPECT_EQ(q->color(QPalette::Active, QPalette::Text), before.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(q->color(QPalette::Inactive, QPalette::Text), before.color(QPalette::Inactive, QPalette::Text));
  EXPECT_EQ(q->color(QPalette::Inactive, QPalette::Button), QColor(7, 8, 9));
  EXPECT_EQ(q->color(QPalette::Active, QPalette::Button), before.color(QPalette::Active, QPalette::Button));
  for (QPalette::ColorGroup g : kGroups) {
    EXPECT_EQ(q->color(g, QPalette::Base), QColor(4, 5, 6));
    EXPECT_EQ(q->brush(g, QPalette::Light).style(), Qt::Dense4Pattern);
  }
}

TEST_F(Values, SetNormalIsSetActive) {
  ASSERT_EQ(run("g = QColorGroup()\n"
                "g.setColor(QColorGroup.Text, QColor(200, 0, 0))\n"
                "p.setNormal(g)\n"
                "for r in range(16):\n"
                "    expect(rgb(p.normal().color(r)), rgb(p.active().color(r)), ROLES[r])\n"
                "expect(rgb(p.active().text()), (200, 0, 0))\n"
                "expect(rgb(p.active().base()), (0, 0, 0))\n"
                "d = QColorGroup(g)\n"
                "d.setColor(QColorGroup.Text, QColor(0, 200, 0))\n"
                "p.setDisabled(d)\n"
                "p.setInactive(g)\n"),
            "");
  EXPECT_EQ(palette()->color(QPalette::Active, QPalette::Text), QColor(200, 0, 0));
  EXPECT_EQ(palette()->color(QPalette::Disabled, QPalette::Text), QColor(0, 200, 0));
  EXPECT_EQ(palette()->color(QPalette::Inactive, QPalette::Text), QColor(200, 0, 0));
}

TEST_F(Values, ChangesThroughViewsReachThePalette) {
  ASSERT_EQ(run("g = p.active()\n"
                "g.setColor(QColorGroup.Text, QColor(1, 2, 3))\n"
                "g.setBrush(QColorGroup.Mid, QBrush(QColor(3, 2, 1)))\n"
                "p.brush(QPalette.Inactive, QColorGroup.Base).setColor(QColor(4, 5, 6))\n"
                "p.disabled().brush(QColorGroup.Dark).setColor(QColor(7, 8, 9))\n"
                "QColorGroup.setColor(QPalette.inactive(p), QColorGroup.Link, QColor(6, 5, 4))\n"
                // Copies made from views are independent of the palette.
                "QColorGroup(p.active()).setColor(QColorGroup.Light, QColor(0, 0, 1))\n"
                "QBrush(p.brush(QPalette.Active, QColorGroup.Light)).setColor(QColor(0, 0, 1))\n"),
            "");
  QPalette* q = palette();
  EXPECT_EQ(q->color(QPalette::Active, QPalette::Text), QColor(1, 2, 3));
  EXPECT_EQ(q->color(QPalette::Active, QPalette::Mid), QColor(3, 2, 1));
  EXPECT_EQ(q->color(QPalette::Inactive, QPalette::Base), QColor(4, 5, 6));
  EXPECT_EQ(q->color(QPalette::Disabled, QPalette::Dark), QColor(7, 8, 9));
  EXPECT_EQ(q->color(QPalette::Inactive, QPalette::Link), QColor(6, 5, 4));
  EXPECT_EQ(q->color(QPalette::Active, QPalette::Light), distinctPalette().color(QPalette::Active, QPalette::Light));
  // Only the role written goes back: a change the palette had since stays.
  EXPECT_EQ(run("g = p.active()\n"
                "p.setColor(QPalette.Active, QColorGroup.Base, QColor(9, 9, 9))\n"
                "g.setColor(QColorGroup.Text, QColor(8, 8, 8))\n"
                "expect(rgb(p.color(QPalette.Active, QColorGroup.Base)), (9, 9, 9))\n"),
            "");
}

TEST_F(Values, ViewsReadThePalettesCurrentColours) {
  EXPECT_EQ(run("g = p.active()\n"
                "b = g.brush(QColorGroup.Base)\n"
                "pb = p.brush(QPalette.Disabled, QColorGroup.Shadow)\n"
                "p.setColor(QPalette.Active, QColorGroup.Base, QColor(9, 9, 9))\n"
                "p.setColor(QPalette.Disabled, QColorGroup.Shadow, QColor(1, 1, 1))\n"
                "expect(rgb(g.base()), (9, 9, 9))\n"
                "expect(rgb(b.color()), (9, 9, 9))\n"
                "expect(rgb(pb.color()), (1, 1, 1))\n"
                // A brush of a plain colour group is a view of that group.
                "cg = QColorGroup()\n"
                "cb = cg.brush(QColorGroup.Link)\n"
                "cb.setColor(QColor(5, 5, 5))\n"
                "expect(rgb(cg.link()), (5, 5, 5))\n"
                "cg.setColor(QColorGroup.Link, QColor(6, 6, 6))\n"
                "expect(rgb(cb.color()), (6, 6, 6))\n"),
            "");
}

TEST_F(Values, CopiesOfAHandedOutPaletteDetach) {
  // `held` stands for a widget's own palette, `p` for the copy it hands out.
  const QPalette held = *palette();
  EXPECT_EQ(run("q = QPalette(p)\n"
                "expect(q.isCopyOf(p), True)\n"
                "expect(q.serialNumber(), p.serialNumber())\n"
                "q.active().setColor(QColorGroup.Text, QColor(1, 1, 1))\n"
                "q.setColor(QPalette.Disabled, QColorGroup.Base, QColor(2, 2, 2))\n"
                "expect(rgb(q.color(QPalette.Active, QColorGroup.Text)), (1, 1, 1))\n"
                "expect(q.isCopyOf(p), False)\n"
                "if q.serialNumber() == p.serialNumber(): raise AssertionError('same serial number')\n"
                "c = p.copy()\n"
                "expect(c.isCopyOf(p), False)\n"
                "expect([rgb(c.color(g, r)) for g in range(3) for r in range(16)],\n"
                "       [rgb(p.color(g, r)) for g in range(3) for r in range(16)])\n"
                "c.setColor(QColorGroup.Text, QColor(3, 3, 3))\n"),
            "");
  EXPECT_EQ(*palette(), held);
  EXPECT_EQ(held, distinctPalette());
}

TEST_F(Values, ViewsOutliveTheirPalette) {
  // A view keeps a palette Python made; one whose palette was Qt's own (a
  // handler's argument) keeps its last colours once that palette goes.
  EXPECT_EQ(run("g = QPalette(p).active()\n"
                "b = QPalette(p).brush(QPalette.Active, QColorGroup.Text)\n"
                "del p\n"
                "gc.collect()\n"
                "g.setColor(QColorGroup.Text, QColor(1, 1, 1))\n"
                "expect(rgb(g.text()), (1, 1, 1))\n"
                "expect(rgb(b.color()), (60, 60, 7))\n"),
            "");
  {
    auto* qtOwn = new QPalette(distinctPalette());
    {
      sipTempScope scope;
      PyObject* t = sipMapCppToSelfTemp(qtOwn, sipClass_QPalette);
      ASSERT_NE(t, nullptr) << pendingError();
      PyDict_SetItemString(ns, "handed", t);
      Py_DECREF(t);
      ASSERT_EQ(run("kept = handed.active()\n"
                    "keptBrush = kept.brush(QColorGroup.Text)\n"
                    "del handed\n"),
                "");
    }
    delete qtOwn;
  }
  EXPECT_EQ(run("kept.setColor(QColorGroup.Text, QColor(2, 2, 2))\n"
                "expect(rgb(kept.text()), (2, 2, 2))\n"
                "keptBrush.setColor(QColor(3, 3, 3))\n"
                "expect(rgb(keptBrush.color()), (3, 3, 3))\n"
                "expect(rgb(kept.base()), (60, 90, 7))\n"),
            "");
}

TEST_F(Values, GroupsAndRolesOutsideQtThreesAreRefused) {
  EXPECT_EQ(run("c, b, g = QColor(1, 2, 3), QBrush(QColor(1, 2, 3)), QColorGroup()\n"
                "for name, call in [\n"
                "        ('colour of role 16', lambda: p.color(QPalette.Active, 16)),\n"
                "        ('colour of role -1', lambda: p.color(QPalette.Active, -1)),\n"
                "        ('colour of group 3', lambda: p.color(3, 0)),\n"
                "        ('colour of group -1', lambda: p.color(-1, 0)),\n"
                "        ('brush of group 3', lambda: p.brush(3, 0)),\n"
                "        ('brush of role NColorRoles', lambda: p.brush(0, QColorGroup.NColorRoles)),\n"
                "        ('set colour in group 3', lambda: p.setColor(3, 0, c)),\n"
                "        ('set colour of role 16 everywhere', lambda: p.setColor(16, c)),\n"
                "        ('set brush in group -1', lambda: p.setBrush(-1, 0, b)),\n"
                "        ('set brush of role -1 everywhere', lambda: p.setBrush(-1, b)),\n"
                "        ('group colour of role 16', lambda: g.color(16)),\n"
                "        ('group brush of role -1', lambda: g.brush(-1)),\n"
                "        ('group set colour of role 16', lambda: g.setColor(16, c)),\n"
                "        ('group set brush of role 16', lambda: p.active().setBrush(16, b))]:\n"
                "    try:\n"
                "        call()\n"
                "    except ValueError:\n"
                "        continue\n"
                "    raise AssertionError(name + ' was accepted')\n"
                "for name, call in [('no arguments', lambda: QPalette()), ('a colour group', lambda: QPalette(g)),\n"
                "                   ('a colour', lambda: QPalette(c))]:\n"
                "    try:\n"
                "        call()\n"
                "    except TypeError:\n"
                "        continue\n"
                "    raise AssertionError('QPalette from ' + name + ' was accepted')\n"
                "try:\n"
                "    QPalette(None)\n"
                "except RuntimeError as e:\n"
                "    expect(str(e), 'Cannot pass None as argument 0 in this call')\n"),
            "");
}

TEST_F(Values, PensBrushesFontsAndCursorsInQtSix) {
  bind("pm", new QPixmap(filled(10, 6, Qt::red)), sipClass_QPixmap);
  ASSERT_EQ(run("c = QColor(1, 2, 3)\n"
                "pen = QPen(c)\n"
                "wide = QPen(c, 2, Qt.DotLine, Qt.RoundCap, Qt.RoundJoin)\n"
                "solid = QBrush(c)\n"
                "patterned = QBrush(c, pm)\n"
                "bold = QFontInfo(QFont('Sans', 12, QFont.Bold)).weight()\n"
                "hot = QCursor(pm).hotSpot()\n"
                "expect((hot.x(), hot.y()), (5, 3), 'hot spot')\n"
                "cursors = [QCursor(s) for s in range(16)]\n"
                "QCursor(Qt.BitmapCursor)\n"
                "fonts = [QFont('Sans', 12, w) for w in (25, 50, 51, 57, 63, 75, 87)]\n"),
            "");
  QPen* pen = native<QPen>("pen", sipClass_QPen);
  EXPECT_EQ(pen->width(), 0);
  EXPECT_EQ(pen->style(), Qt::SolidLine);
  EXPECT_EQ(pen->capStyle(), Qt::FlatCap);
  EXPECT_EQ(pen->joinStyle(), Qt::MiterJoin);
  EXPECT_EQ(pen->color(), QColor(1, 2, 3));
  QPen* wide = native<QPen>("wide", sipClass_QPen);
  EXPECT_EQ(wide->width(), 2);
  EXPECT_EQ(wide->style(), Qt::DotLine);
  EXPECT_EQ(wide->capStyle(), Qt::RoundCap);
  EXPECT_EQ(wide->joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(native<QBrush>("solid", sipClass_QBrush)->style(), Qt::SolidPattern);
  QBrush* patterned = native<QBrush>("patterned", sipClass_QBrush);
  EXPECT_EQ(patterned->style(), Qt::TexturePattern);
  EXPECT_EQ(patterned->texture().size(), QSize(10, 6));
  EXPECT_EQ(PyLong_AsLong(PyDict_GetItemString(ns, "bold")), 75);
  PyObject* cursors = PyDict_GetItemString(ns, "cursors");
  const Qt::CursorShape shapes[] = {
      Qt::ArrowCursor,     Qt::UpArrowCursor,      Qt::CrossCursor,     Qt::WaitCursor,
      Qt::IBeamCursor,     Qt::SizeVerCursor,      Qt::SizeHorCursor,   Qt::SizeBDiagCursor,
      Qt::SizeFDiagCursor, Qt::SizeAllCursor,      Qt::BlankCursor,     Qt::SplitVCursor,
      Qt::SplitHCursor,    Qt::PointingHandCursor, Qt::ForbiddenCursor, Qt::WhatsThisCursor};
  for (int i = 0; i < 16; ++i) {
    int err = 0;
    auto* c = static_cast<QCursor*>(sipConvertToCpp(PyList_GET_ITEM(cursors, i), sipClass_QCursor, &err));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->shape(), shapes[i]) << "shape " << i;
  }
  PyObject* fonts = PyDict_GetItemString(ns, "fonts");
  const int qt6[] = {300, 400, 414, 500, 600, 700, 900};
  for (int i = 0; i < 7; ++i) {
    int err = 0;
    auto* f = static_cast<QFont*>(sipConvertToCpp(PyList_GET_ITEM(fonts, i), sipClass_QFont, &err));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->weight(), qt6[i]) << "weight " << i;
  }
}

TEST_F(Values, FontMetricsCountTheBaseLine) {
  // Qt 3: height() "is always equal to ascent()+descent()+1 (the 1 is for
  // the base line)" and lineSpacing() "to leading()+height()".
  struct Row {
    const char* family;
    int points;
  } rows[] = {{"Sans", 12}, {"Sans", 7}, {"Serif", 20}, {"Monospace", 10}};
  for (const Row& row : rows) {
    ASSERT_EQ(run(std::string("m = QFontMetrics(QFont('") + row.family + "', " + std::to_string(row.points) +
                  "))\nheights = (m.height(), m.lineSpacing())\n"),
              "");
    QFont f(row.family);
    f.setPointSize(row.points);
    const QFontMetrics qt6(f);
    PyObject* heights = PyDict_GetItemString(ns, "heights");
    const int height = qt6.ascent() + qt6.descent() + 1;
    EXPECT_EQ(PyLong_AsLong(PyTuple_GET_ITEM(heights, 0)), height) << row.family << " " << row.points;
    EXPECT_EQ(PyLong_AsLong(PyTuple_GET_ITEM(heights, 1)), qt6.leading() + height) << row.family << " " << row.points;
  }
}

// --- icon sets ---------------------------------------------------------------

class IconSets : public Values {
 protected:
  void SetUp() override {
    bind("pm", new QPixmap(filled(16, 16, Qt::red)), sipClass_QPixmap);
    ASSERT_EQ(run("class Recorder(QIconSet):\n"
                  "    def __init__(self, pm, result=None, base=False, fail=False):\n"
                  "        QIconSet.__init__(self, pm)\n"
                  "        self.calls, self.result, self.base, self.fail = [], result, base, fail\n"
                  "    def setPixmap(self, pm, size, mode, state):\n"
                  "        self.calls.append((type(pm).__name__, size, mode, state))\n"
                  "        if self.base:\n"
                  "            QIconSet.setPixmap(self, pm, size, mode, state)\n"
                  "        if self.fail:\n"
                  "            raise KeyError('from the override')\n"
                  "        return self.result\n"
                  "sys.stderr = err = io.StringIO()\n"),
              "");
  }
  void TearDown() override { run("sys.stderr = sys.__stderr__\n"); }
  q3::QIconSet* set(const char* name) { return native<q3::QIconSet>(name, sipClass_QIconSet); }
  std::string printed() {
    PyObject* r = PyRun_String("err.getvalue()", Py_eval_input, ns, ns);
    std::string s = r ? PyUnicode_AsUTF8(r) : pendingError();
    Py_XDECREF(r);
    return s;
  }
  static PyObject* calls(const char* name) { return PyObject_GetAttrString(PyDict_GetItemString(ns, name), "calls"); }
  static std::string repr(PyObject* o) {
    PyObject* s = PyObject_Repr(o);
    std::string out = s ? PyUnicode_AsUTF8(s) : "?";
    Py_XDECREF(s);
    Py_XDECREF(o);
    return out;
  }
};

TEST_F(IconSets, NativeCallsReachThePythonSetPixmap) {
  struct Row {
    const char* name;
    const char* make;
    bool qtRuns;
    const char* printed;
  };
  const Row rows[] = {
      {"None: Qt's code is not run", "s = Recorder(pm)", false, ""},
      {"another result is refused", "s = Recorder(pm, result=1)", false,
       "TypeError: Invalid result type from QIconSet.setPixmap()"},
      {"an exception is printed", "s = Recorder(pm, fail=True)", false, "KeyError: 'from the override'"},
      {"the base call runs Qt's code once", "s = Recorder(pm, base=True)", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(run(std::string(row.make) + "\nerr.seek(0)\nerr.truncate()\n"), "");
    q3::QIconSet* s = set("s");
    ASSERT_NE(s, nullptr);
    s->setPixmap(filled(32, 32, Qt::blue), q3::QIconSet::Large, q3::QIconSet::Active, q3::QIconSet::On);
    EXPECT_EQ(repr(calls("s")), "[('QPixmap', 2, 2, 0)]");
    EXPECT_EQ(!s->isGenerated(q3::QIconSet::Large, q3::QIconSet::Active, q3::QIconSet::On), row.qtRuns);
    const std::string out = printed();
    if (*row.printed)
      EXPECT_NE(out.find(row.printed), std::string::npos) << out;
    else
      EXPECT_EQ(out, "");
  }
}

TEST_F(IconSets, FileNameFormGoesThroughTheVirtualFunction) {
  QTemporaryDir dir;
  const QString file = dir.filePath("icon.png");
  ASSERT_TRUE(filled(8, 8, Qt::green).save(file));
  ASSERT_EQ(run("s = Recorder(pm, base=True)\nplain = QIconSet(pm)\n"), "");
  set("s")->setPixmap(file, q3::QIconSet::Small);
  EXPECT_EQ(repr(calls("s")), "[('QPixmap', 1, 0, 1)]");
  EXPECT_FALSE(set("s")->isGenerated(q3::QIconSet::Small, q3::QIconSet::Normal, q3::QIconSet::Off));
  // Without a Python setPixmap, Qt's implementation runs.
  set("plain")->setPixmap(file, q3::QIconSet::Large, q3::QIconSet::Disabled);
  EXPECT_FALSE(set("plain")->isGenerated(q3::QIconSet::Large, q3::QIconSet::Disabled, q3::QIconSet::Off));
}

TEST_F(IconSets, CallsFromPythonRunQtsImplementation) {
  bind("q", new QPixmap(filled(8, 8, Qt::green)), sipClass_QPixmap);
  // Through the class, and on a plain icon set for the defaults (on a
  // Recorder, s.setPixmap finds the Python method first).
  ASSERT_EQ(run("s = Recorder(pm)\n"
                "QIconSet.setPixmap(s, q, QIconSet.Large, QIconSet.Disabled, QIconSet.On)\n"
                "plain = QIconSet(pm)\n"
                "plain.setPixmap(q, QIconSet.Small)\n"
                "copy = QIconSet(s)\n"
                "base = copy.pixmap()\n"
                "for name, call, error in [\n"
                "        ('size 3', lambda: plain.setPixmap(q, 3), ValueError),\n"
                "        ('mode 3', lambda: plain.setPixmap(q, 1, 3), ValueError),\n"
                "        ('state 2', lambda: plain.setPixmap(q, 1, 0, 2), ValueError),\n"
                "        ('None pixmap', lambda: plain.setPixmap(None, 1), RuntimeError),\n"
                "        ('no arguments', lambda: QIconSet(), TypeError)]:\n"
                "    try:\n"
                "        call()\n"
                "    except error:\n"
                "        continue\n"
                "    raise AssertionError(name + ' was accepted')\n"),
            "");
  // Python's own call is Qt's implementation: the override saw nothing.
  EXPECT_EQ(repr(calls("s")), "[]");
  EXPECT_FALSE(set("s")->isGenerated(q3::QIconSet::Large, q3::QIconSet::Disabled, q3::QIconSet::On));
  q3::QIconSet* plain = set("plain");
  EXPECT_FALSE(plain->isGenerated(q3::QIconSet::Small, q3::QIconSet::Normal, q3::QIconSet::Off));
  EXPECT_TRUE(plain->isGenerated(q3::QIconSet::Small, q3::QIconSet::Normal, q3::QIconSet::On));
  EXPECT_TRUE(plain->isGenerated(q3::QIconSet::Small, q3::QIconSet::Active, q3::QIconSet::Off));
  q3::QIconSet* copy = set("copy");
  EXPECT_FALSE(copy->isGenerated(q3::QIconSet::Large, q3::QIconSet::Disabled, q3::QIconSet::On));
  EXPECT_EQ(native<QPixmap>("base", sipClass_QPixmap)->size(), QSize(16, 16));
}

}  // namespace
