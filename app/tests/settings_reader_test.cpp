// The settings reader on files written into the test's own user folder:
// keys, comments, typed values, enumerations, sections and their grouping,
// line ends, and hostile values (overflow, NaN, overlong, embedded NUL).
#include "app/settings/settings_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tools/testsupport/test_roots.h"

// Holds one reader for each test, pointed at a file below the test's user root. The reader is
// destroyed again in TearDown whatever the test did with it, so destroying must also work on a
// reader that never loaded a file.
class SettingsReaderTest : public RootedTest {
 protected:
  void TearDown() override { SettingsReader_Destroy(&reader); }
  // Writes the file and opens a reader on it.
  void Open(const std::string& text) {
    ASSERT_TRUE(TestRoots::WriteFile(roots.UserRoot() + "/LocalAppData/Quillfen/test.ini", text.data(), text.size()));
    // The first Open of a test destroys a reader that was never constructed, so a
    // default-initialised reader has to be a valid argument here. Later calls release what the
    // previous file left.
    SettingsReader_Destroy(&reader);
    SettingsReader_Construct(&reader, "Quillfen/test.ini");
  }
  // A failed selection is not neutral: it leaves no section current, so later queries fail until
  // another Select succeeds.
  bool Select(const char* name) { return SettingsReader_SelectSection(&reader, name) != nullptr; }
  SettingsReader reader;
};

TEST_F(SettingsReaderTest, KeysMatchWithoutCaseOverTheirWholeLengthAndStopAtComments) {
  Open("[A]\nBrightness=0.8\n[B]\n  brightness \t= 0.8   # a comment\n[C]\nStereo3DScoped = 1\n# Stereo3D = 1\n");
  float f = 0;
  ASSERT_TRUE(Select("a"));
  EXPECT_TRUE(SettingsReader_GetFloat(&reader, "Brightness", &f));
  EXPECT_FLOAT_EQ(f, 0.8f);
  f = 0;
  ASSERT_TRUE(Select("B"));
  EXPECT_TRUE(SettingsReader_GetFloat(&reader, "Brightness", &f));
  EXPECT_FLOAT_EQ(f, 0.8f);
  // 7 is a value the reader never stores for a bool, so finding it afterwards proves that a failed
  // query left the output alone.
  uint8_t b = 7;
  ASSERT_TRUE(Select("C"));
  EXPECT_FALSE(SettingsReader_GetBool(&reader, "Stereo3D", &b));  // neither the longer key nor the comment
  EXPECT_EQ(b, 7);
  EXPECT_TRUE(SettingsReader_GetBool(&reader, "Stereo3DScoped", &b));
  EXPECT_EQ(b, 1);
}

TEST_F(SettingsReaderTest, TypedValues) {
  // Numbers count as true only above zero: b3 = 2 gives 1, b7 = -3 gives 0. i2 and i7 go through
  // the enumeration section without regard to case, and i7 takes the first name of its list, so
  // "high, low" gives 2. i4 and i5 do not fit in 32 bits and are refused rather than cut. Among
  // the floats the exponent form f3 is refused, while the trailing f of f5 is accepted.
  Open("[Enumerations]\nLow = 0\nHigh = 2   # best\n\"Odd#Name\" = 5\n"
       "[V]\n"
       "b1 = yes\nb2 = 0\nb3 = 2\nb4 = maybe\nb5 = FALSE\nb6 = True\nb7 = -3\n"
       "i1 = 0x10\ni2 = High\ni3 = Missing\ni4 = 99999999999\ni5 = 0x1FFFFFFFF\ni6 = -42\ni7 = high, low\ni8 =\n"
       "f1 = nan\nf2 = inf\nf3 = 1e5\nf4 = -0.25\nf5 = 1.5f\n");
  ASSERT_TRUE(Select("V"));
  struct BoolCase {
    const char* key;
    bool ok;
    uint8_t value;
  } bools[] = {{"b1", true, 1}, {"b2", true, 0}, {"b3", true, 1}, {"b4", false, 9},
               {"b5", true, 0}, {"b6", true, 1}, {"b7", true, 0}, {"absent", false, 9}};
  for (const BoolCase& c : bools) {
    uint8_t v = 9;
    EXPECT_EQ(SettingsReader_GetBool(&reader, c.key, &v), c.ok) << c.key;
    EXPECT_EQ(v, c.value) << c.key;
  }
  struct IntCase {
    const char* key;
    bool ok;
    int32_t value;
  } ints[] = {{"i1", true, 16},  {"i2", true, 2},   {"i3", false, -1}, {"i4", false, -1},
              {"i5", false, -1}, {"i6", true, -42}, {"i7", true, 2},   {"i8", false, -1}};
  for (const IntCase& c : ints) {
    int32_t v = -1;
    // The return value matters as much as the number: i5 cut to 32 bits would be 0xFFFFFFFF, which
    // reads as -1, the same as the untouched start value.
    EXPECT_EQ(SettingsReader_GetInt(&reader, c.key, &v), c.ok) << c.key;
    EXPECT_EQ(v, c.value) << c.key;
  }
  struct FloatCase {
    const char* key;
    bool ok;
    float value;
  } floats[] = {{"f1", false, 9}, {"f2", false, 9}, {"f3", false, 9}, {"f4", true, -0.25f}, {"f5", true, 1.5f}};
  for (const FloatCase& c : floats) {
    float v = 9;
    EXPECT_EQ(SettingsReader_GetFloat(&reader, c.key, &v), c.ok) << c.key;
    EXPECT_FALSE(std::isnan(v)) << c.key;
    EXPECT_FLOAT_EQ(v, c.value) << c.key;
  }
  // A quoted "#" does not start a comment in the enumeration section.
  ASSERT_GE(reader.enumCount, 3u);
  // Entries keep the order of the file, so index 2 is the third line, and the name is stored with
  // its quotes.
  EXPECT_STREQ(reader.enums[2].name, "\"Odd#Name\"");
}

TEST_F(SettingsReaderTest, EnumerationNamesAreBoundedAndNumbersChecked) {
  const std::string longName(kSettingsMaxEnumName + 40, 'N');
  // Three of the four entries are unusable: a name 40 characters over the limit, a number beyond
  // 32 bits and a value that is no number.
  Open("[Enumerations]\n" + longName + " = 1\nBig = 99999999999\nNoNumber = x\nOk = 3\n[V]\na = " + longName +
       "\nb = Big\nc = ok\n");
  EXPECT_TRUE(Select("V"));
  int32_t v = -1;
  EXPECT_FALSE(SettingsReader_GetInt(&reader, "a", &v));
  EXPECT_FALSE(SettingsReader_GetInt(&reader, "b", &v));
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "c", &v));
  EXPECT_EQ(v, 3);
  // Bad entries are dropped whole. A name cut to the limit would still take a slot and could match
  // some other long name.
  EXPECT_EQ(reader.enumCount, 1u);
}

TEST_F(SettingsReaderTest, SectionsEndAtTheNextHeaderAndGroupsNest) {
  // The braces make Inner a child of Second, and the header of Third lacks its closing bracket.
  Open("root = 1\n[First]\nkey = 1\n[Second]\nother = 2\n{\n[Inner]\ndeep = 3\n}\n[Third\nlast = 4\n");
  int32_t v = 0;
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "root", &v));  // the root is current at first
  // The root sees only the keys written before the first header.
  EXPECT_FALSE(SettingsReader_GetInt(&reader, "key", &v));
  ASSERT_TRUE(Select("First"));
  EXPECT_FALSE(SettingsReader_GetInt(&reader, "other", &v));
  ASSERT_TRUE(Select("second"));
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "other", &v));
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(Select("Inner"));  // a child of Second, not of the root
  EXPECT_FALSE(SettingsReader_GetInt(&reader, "other", &v));  // no section is current
  ASSERT_TRUE(Select("Third"));  // a header without "]" runs to the line end
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "last", &v));
  EXPECT_EQ(v, 4);
}

TEST_F(SettingsReaderTest, HostileTextNeitherCrashesNorLeaks) {
  // Stray braces at the root, CR-only lines, an embedded NUL.
  std::string text = "}\n}\n{\n[A]\rx = 1\r\r[B]\r\ny = 2\r\n";
  // The NUL is appended as a single character, because a C string literal converted to std::string
  // would end at it. Open writes by size, so the bytes after it do reach the file.
  text += std::string("[C]\nz = 3\n") + '\0' + "[D]\nw = 4\n";
  Open(text);
  int32_t v = 0;
  // Two closing braces with nothing to close and an opening one before any header must still leave
  // A reachable from the root.
  ASSERT_TRUE(Select("A"));
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "x", &v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(Select("B"));
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "y", &v));
  ASSERT_TRUE(Select("C"));
  EXPECT_TRUE(SettingsReader_GetInt(&reader, "z", &v));
  EXPECT_FALSE(Select("D"));  // the text ends at the NUL
}

TEST_F(SettingsReaderTest, LongValuesAreCutAtTheBuffer) {
  Open("[V]\nlong = " + std::string(300, 'x') + "\n");
  ASSERT_TRUE(Select("V"));
  // Room for the longest value, its NUL and 16 guard bytes, which the fill below turns into a
  // detector for writes past the end.
  char value[kSettingsMaxValue + 1 + 16];
  std::memset(value, 'G', sizeof value);
  ASSERT_TRUE(SettingsReader_GetValue(&reader, "long", value));
  EXPECT_EQ(std::strlen(value), kSettingsMaxValue);
  EXPECT_EQ(value[kSettingsMaxValue + 1], 'G');  // nothing written past the value and its NUL
}

TEST_F(SettingsReaderTest, MissingOrTooLargeFilesFailEveryQueryAndAreNotRetried) {
  SettingsReader_Construct(&reader, "Quillfen/none.ini");
  EXPECT_FALSE(SettingsReader_Load(&reader));
  EXPECT_FALSE(Select("A"));
  Open("[A]\nk = 1\n");
  SettingsReader_Destroy(&reader);
  SettingsReader_Construct(&reader, "Quillfen/later.ini");
  // This load fails because the file does not exist yet, and the reader remembers it.
  EXPECT_FALSE(SettingsReader_Load(&reader));
  std::string later = "[A]\nk = 1\n";
  ASSERT_TRUE(TestRoots::WriteFile(roots.UserRoot() + "/LocalAppData/Quillfen/later.ini", later.data(), later.size()));
  EXPECT_FALSE(SettingsReader_Load(&reader));  // the failure is kept
  // One byte over the limit is enough to be refused; the content is only spaces, so nothing but
  // the size can be the cause.
  std::string big(kSettingsMaxFileBytes + 1, ' ');
  Open(big);
  EXPECT_FALSE(SettingsReader_Load(&reader));
}
