#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stdexcept>

#include "host/vcl/edit_mask.h"
#include "host/vcl/mask_edit.h"

namespace vcl {
namespace {

constexpr const char* kBranch = ">aaaa;0; ";
constexpr const char* kTime = "99:99;0; ";

struct KeysCase {
  const char* mask;
  const char* keys;
  const char* text;
};

const KeysCase kTypedKeys[] = {
    // branch code: letters or digits, upper case, at most four, no trailing blanks
    KeysCase{kBranch, "ab1", "AB1"}, KeysCase{kBranch, "a-b", "AB"},  // '-' refused, the cursor stays
    KeysCase{kBranch, "abcde", "ABCD"}, KeysCase{kBranch, "", ""}, KeysCase{kBranch, "0001", "0001"},
    KeysCase{kBranch, "a b", "A B"},                                  // a blank leaves its position unfilled
    KeysCase{kBranch, "ab  ", "AB"}, KeysCase{kBranch, "çab", "AB"},  // bytes of a non-ASCII letter are refused
    // time of day: digits only; the colon shows but is not text
    KeysCase{kTime, "0830", "0830"}, KeysCase{kTime, "08:30", "0830"}, KeysCase{kTime, "2400", "2400"},
    KeysCase{kTime, "083", "083"}, KeysCase{kTime, "  45", "  45"}, KeysCase{kTime, "08", "08"},
    KeysCase{kTime, "ab", ""}, KeysCase{kTime, "0a8b3c0", "0830"}, KeysCase{kTime, "083099", "0830"},
    KeysCase{kTime, ":", ""},
    // literals kept in the text when the mask saves them
    KeysCase{"99:99;1;_", "0830", "08:30"}, KeysCase{"99:99;1;_", "08", "08"}, KeysCase{"<LL", "AB", "ab"},
    KeysCase{"\\A99;0;_", "A12", "12"},  // an escaped picture letter is a literal
};

TEST(MaskEdit, TypedKeysLeaveTheMaskedText) {
  for (const KeysCase& c : kTypedKeys) {
    TMaskEdit edit(nullptr, "medTest");
    edit.EditMask(c.mask);
    edit.TypeText(c.keys);
    EXPECT_EQ(edit.Text(), c.text) << "mask \"" << c.mask << "\" keys \"" << c.keys << "\"";
  }
}

struct TextCase {
  const char* mask;
  const char* set;
  const char* text;
  const char* display;
};

const TextCase kProgramTexts[] = {
    TextCase{kTime, "0830", "0830", "08:30"},
    TextCase{kTime, "  45", "  45", "  :45"},
    TextCase{kTime, "08", "08", "08:  "},
    TextCase{kTime, "", "", "  :  "},
    TextCase{kTime, "8a30", "8 30", "8 :30"},  // a refused character leaves its position blank
    TextCase{kBranch, "AB12", "AB12", "AB12"},
    TextCase{kBranch, "ab", "AB", "AB  "},
    TextCase{kBranch, "ABCDEF", "ABCD", "ABCD"},
    TextCase{"99:99;1;_", "08:30", "08:30", "08:30"},
    TextCase{"", "free text", "free text", "free text"},
};

TEST(MaskEdit, ProgramTextGoesThroughTheMask) {
  for (const TextCase& c : kProgramTexts) {
    TMaskEdit edit(nullptr, "medTest");
    edit.EditMask(c.mask);
    edit.Text(c.set);
    EXPECT_EQ(edit.Text(), c.text) << "mask \"" << c.mask << "\" set \"" << c.set << "\"";
    EXPECT_EQ(edit.DisplayText(), c.display) << "mask \"" << c.mask << "\" set \"" << c.set << "\"";
  }
}

TEST(EditMask, DescribesItsPicture) {
  const EditMask time(kTime);
  EXPECT_EQ(time.EmptyDisplay(), "  :  ");
  EXPECT_EQ(time.DisplayLength(), 5);
  EXPECT_EQ(time.EditableCount(), 4);
  EXPECT_FALSE(time.SaveLiterals());
  EXPECT_EQ(time.BlankChar(), ' ');

  const EditMask branch(kBranch);
  EXPECT_EQ(branch.EmptyDisplay(), "    ");
  EXPECT_EQ(branch.EditableCount(), 4);

  const EditMask defaults("99/99");
  EXPECT_TRUE(defaults.SaveLiterals());
  EXPECT_EQ(defaults.BlankChar(), '_');
  EXPECT_EQ(defaults.EmptyDisplay(), "__/__");
}

TEST(EditMask, RefusesMalformedMasks) {
  for (const char* bad : {"99;2; ", "99;0;", "99;0;ab", "99\\", "99;"}) {
    EXPECT_THROW(EditMask{bad}, std::invalid_argument) << bad;
  }
}

TEST(MaskEdit, ChangeRunsOnlyWhenTheStoredTextChanges) {
  TMaskEdit edit(nullptr, "medFilial");
  edit.EditMask(kBranch);
  std::vector<std::string> changes;
  edit.OnChange = [&](TObject*) { changes.push_back(edit.Text()); };
  edit.TypeText("a-b");
  EXPECT_EQ(changes, (std::vector<std::string>{"AB"}));
  edit.Text("ab");  // the same stored text "AB": no change
  EXPECT_EQ(changes.size(), 1U);
  // Typing empties the field first, as a user does: the same text typed
  // again is two changes, out and back.
  edit.TypeText("ab");
  EXPECT_EQ(changes, (std::vector<std::string>{"AB", "", "AB"}));
  edit.Text("");
  EXPECT_EQ(changes.size(), 4U);
}

TEST(MaskEdit, AMalformedMaskLeavesTheFieldAsItWas) {
  TMaskEdit edit(nullptr, "medHoraIni");
  edit.EditMask(kTime);
  edit.Text("0830");
  EXPECT_THROW(edit.EditMask("99;7"), std::invalid_argument);
  EXPECT_EQ(edit.EditMaskText(), kTime);
  EXPECT_EQ(edit.Text(), "0830");
}

}  // namespace
}  // namespace vcl
