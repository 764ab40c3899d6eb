// Pointer strings: encoding, and decoding with the historical digit rules.
#include "w32/frame.h"

#include <gtest/gtest.h>

namespace {

// Checks the pointer string codec in both directions: handles to text, text and Python objects
// back to handles, and round trips. The codec works on Python objects, so a global test
// environment keeps an interpreter running from before the first test until after the last.
// Decoding goes through a helper that turns the pending Python error into text and clears it, so
// one failed decode cannot disturb the next.
class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override { Py_InitializeEx(0); }
  void TearDown() override { Py_FinalizeEx(); }
};
// Registered during static initialization, so it is in place before the tests run; googletest
// takes ownership of the object.
const auto* env = ::testing::AddGlobalTestEnvironment(new Interpreter);

struct Decoded {
  bool ok;
  win::Handle handle;
  std::string error;
};

Decoded decode(PyObject* object) {
  // The non-zero start value exposes a decode that reports success without storing a handle: the
  // "NULL" row expects 0 and would see 0xdeadbeef.
  win::Handle h = 0xdeadbeef;
  bool ok = w32::decodePointer(object, &h);
  std::string error;
  if (!ok) {
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyObject* text = PyObject_Str(value);
    // An error of another type gets "?: ", so it cannot match the expected TypeError text.
    error = std::string(type == PyExc_TypeError ? "TypeError: " : "?: ") + PyUnicode_AsUTF8(text);
    Py_XDECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
  }
  return {ok, ok ? h : 0, error};
}

TEST(PointerCodec, Encode) {
  // Bytes are written low first: 0x0012ab34 becomes 34 ab 12 00.
  PyObject* s = w32::encodePointer(0x0012ab34);
  EXPECT_STREQ(PyUnicode_AsUTF8(s), "_34ab1200_p_void");
  Py_DECREF(s);
  EXPECT_EQ(w32::encodePointer(0), Py_None);
  Py_DECREF(Py_None);
}

TEST(PointerCodec, DecodeStrings) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    win::Handle handle;
  } rows[] = {
      {"canonical", "_34ab1200_p_void", true, 0x0012ab34},
      {"no type name", "_34ab1200", true, 0x0012ab34},
      {"any type name", "_34ab1200_p_char", true, 0x0012ab34},
      {"upper case repeats the previous byte", "_34AB1200_p_void", true, 0x00123434},
      {"bad first high digit gives 0 then the low digit", "_x4ab1200", true, 0x0012ab04},
      {"bad low digit adds nothing", "_3xab1200", true, 0x0012ab30},
      {"too short", "_34ab12", false, 0},
      {"only underscore", "_", false, 0},
      {"NULL", "NULL", true, 0},
      {"null in lower case", "null", false, 0},
      {"empty", "", false, 0},
      {"decimal", "1234", false, 0},
  };
  for (const auto& row : rows) {
    PyObject* s = PyUnicode_FromString(row.text);
    Decoded d = decode(s);
    Py_DECREF(s);
    EXPECT_EQ(d.ok, row.ok) << row.name;
    if (row.ok)
      EXPECT_EQ(d.handle, row.handle) << row.name;
    else
      EXPECT_EQ(d.error, "TypeError: Expected a pointer") << row.name;
  }
}

TEST(PointerCodec, DecodeObjects) {
  EXPECT_TRUE(decode(Py_None).ok);
  PyObject* number = PyLong_FromLong(0x1234);
  EXPECT_FALSE(decode(number).ok) << "an int is not a pointer";
  Py_DECREF(number);

  PyObject* ns =
      PyRun_String("type('P', (), {'this': '_78563412_p_void'})()", Py_eval_input, PyEval_GetBuiltins(), nullptr);
  ASSERT_NE(ns, nullptr);
  // The object's `this` string is decoded in its place: 78 56 34 12, low byte first, is
  // 0x12345678.
  Decoded d = decode(ns);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.handle, 0x12345678u);
  Py_DECREF(ns);

  PyObject* bad = PyRun_String("type('P', (), {'this': 5})()", Py_eval_input, PyEval_GetBuiltins(), nullptr);
  EXPECT_EQ(decode(bad).error, "TypeError: Expected a pointer");
  Py_DECREF(bad);
}

TEST(PointerCodec, RoundTrip) {
  // Zero is left out because it encodes as None, not as a string.
  for (win::Handle h : {1u, 0x01000001u, 0xffffffffu, 0x80000000u, 0x00ab0000u}) {
    PyObject* s = w32::encodePointer(h);
    Decoded d = decode(s);
    Py_DECREF(s);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.handle, h);
  }
}

}  // namespace
