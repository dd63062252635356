/*
 * Checks a data set that holds its rows in memory, filled by Load from literal columns and rows
 * without a database connection. Load also opens the set and puts the cursor on the first row;
 * from there the tests move it, read fields through the current row, or read cells directly by
 * position. Close empties what the set shows, while Open brings the loaded rows back. The last
 * tests cover the line list and the display settings of fields.
 */
#include "host/db/data_set.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/db/data_source.h"
#include "host/db/driver.h"
#include "host/db/strings.h"

namespace host::db {
namespace {

TEST(DataSet, WalksRowsFirstToEof) {
  TDataSet data;
  data.Name = "lista";
  EXPECT_FALSE(data.Active());
  EXPECT_TRUE(data.Eof());
  EXPECT_EQ(data.RecNo(), 0);
  data.Load({"CD", "NM"}, {{"1", "um"}, {"2", std::nullopt}, {"3", "tres"}});
  ASSERT_TRUE(data.Active());
  EXPECT_EQ(data.RecordCount(), 3);
  std::vector<std::string> seen;
  for (data.First(); !data.Eof(); data.Next()) seen.push_back(data.FieldByName("cd").AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  // Next on the last row raises Eof but leaves the cursor where it is, so RecNo stays 3 and does
  // not become 4. MoveTo then clears Eof.
  EXPECT_EQ(data.RecNo(), 3) << "past the end the last row stays current";
  data.MoveTo(2);
  EXPECT_FALSE(data.Eof());
  EXPECT_TRUE(data.FieldByName("NM").IsNull());
  EXPECT_EQ(data.FieldByName("NM").AsString(), "");
  // Record numbers run from 1 to RecordCount, so with three rows both 4 and 0 lie outside.
  EXPECT_THROW(data.MoveTo(4), std::out_of_range);
  EXPECT_THROW(data.MoveTo(0), std::out_of_range);
}

TEST(DataSet, GivesRowsAndColumnsToListsAndSearches) {
  TDataSet data;
  data.Load({"CDDIETPAD", "DSDIETPAD"}, {{"D1", "Dieta 1"}, {"D2", std::nullopt}});
  EXPECT_EQ(data.ColumnCount(), 2);
  EXPECT_EQ(data.ColumnName(1), "DSDIETPAD");
  EXPECT_EQ(data.FindColumn("dsdietpad"), 1);
  EXPECT_EQ(data.FindColumn("NONE"), std::nullopt);
  // Value counts rows and columns from 0 and does not depend on the cursor, whereas MoveTo counts
  // from 1: Value(1, 1) is the second row's DSDIETPAD.
  EXPECT_EQ(data.Value(0, 1), "Dieta 1");
  EXPECT_EQ(data.Value(1, 1), std::nullopt);
  EXPECT_THROW(data.Value(2, 0), std::out_of_range);
  EXPECT_THROW(data.ColumnName(2), std::out_of_range);
}

TEST(DataSet, RowShorterThanTheColumnsReadsAsNullsPastItsEnd) {
  TDataSet data;
  data.Load({"A", "B", "C"}, {{"a1"}, {"a2", "", "c2"}});
  EXPECT_EQ(data.Value(0, 0), "a1");
  EXPECT_EQ(data.Value(0, 1), std::nullopt);
  EXPECT_EQ(data.Value(0, 2), std::nullopt);
  EXPECT_EQ(data.Value(1, 1), "") << "an empty text is not a null";
  EXPECT_EQ(data.Value(1, 2), "c2");
  data.MoveTo(1);
  EXPECT_TRUE(data.FieldByName("C").IsNull());
}

TEST(DataSet, FieldByNameNamesTheMissingField) {
  TDataSet data;
  data.Name = "qryDieta";
  // Columns without rows still make an open set, so the lookup below has to fail because of the
  // name and not because there is no row.
  data.Load({"CDDIETPAD"}, {});
  EXPECT_TRUE(data.Eof());
  EXPECT_EQ(data.RecNo(), 0);
  try {
    data.FieldByName("CDSERVFILI");
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("CDSERVFILI"), std::string::npos) << error.what();
  }
}

TEST(DataSet, LoadedDataSetReopensAfterClose) {
  TDataSet data;
  data.Load({"A"}, {{"x"}, {"y"}});
  // Leaving the first row before the close shows that Open starts again at record 1 and does not
  // restore the old position.
  data.MoveTo(2);
  data.Close();
  EXPECT_EQ(data.RecordCount(), 0);
  EXPECT_EQ(data.ColumnCount(), 0);
  data.Open();
  EXPECT_EQ(data.RecordCount(), 2);
  EXPECT_EQ(data.RecNo(), 1);
}

TEST(DataSet, SharedRowsOutliveAReloadAndAClosedDataSetSharesNone) {
  TDataSet data;
  data.Load({"A", "B"}, {{"x", std::nullopt}, {"y", "z"}});
  const std::shared_ptr<const RowStore> before = data.SharedRows();
  // The second Load has to build a new store: writing into the old one would change the rows that
  // `before` still holds.
  data.Load({"C"}, {{"other"}});
  ASSERT_EQ(before->row_count(), 2U);
  EXPECT_EQ(before->column_count(), 2U);
  EXPECT_EQ(before->cell(0, 0), "x");
  EXPECT_EQ(before->cell(0, 1), std::nullopt);
  EXPECT_EQ(before->cell(1, 1), "z");
  // Cell texts lie end to end without separators, and cell_ends gives where each one stops, row by
  // row: x ends at 1, the null adds nothing and ends at 1 too, y ends at 2 and z at 3.
  EXPECT_EQ(before->text(), "xyz");
  EXPECT_EQ(std::vector<std::size_t>(before->cell_ends().begin(), before->cell_ends().end()),
            (std::vector<std::size_t>{1, 1, 2, 3}));
  EXPECT_EQ(data.Value(0, 0), "other");
  data.Close();
  EXPECT_EQ(data.SharedRows()->row_count(), 0U);
  EXPECT_EQ(data.SharedRows()->column_count(), 0U);
  data.Open();
  EXPECT_EQ(data.SharedRows()->cell(0, 0), "other");
}

TEST(DataSet, PersistentFieldWithoutItsColumnLeavesTheDataSetAsItWas) {
  TDataSet data;
  data.Name = "qryFilial";
  TADOIBStringField code("qryFilialCDFILIAL", "CDFILIAL", 4);
  data.add_persistent_field(code);
  data.Load({"CDFILIAL"}, {{"0001"}});
  try {
    // The missing column has to be noticed before the old rows are given up, since the field must
    // still read 0001 after the error.
    data.Load({"OTHER"}, {{"x"}});
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("qryFilialCDFILIAL"), std::string::npos) << error.what();
  }
  EXPECT_EQ(code.AsString(), "0001");
}

TEST(Strings, JoinsAndSplitsLines) {
  TStrings lines;
  lines.Add("SELECT");
  lines.Add("   CDFILIAL");
  lines.Add(" ");
  EXPECT_EQ(lines.Text(), "SELECT\n   CDFILIAL\n ");
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], "   CDFILIAL");
  TStrings copy;
  copy.SetText("SELECT\r\n   CDFILIAL\n ");
  EXPECT_EQ(copy, lines);
  // A final line break ends the last line and does not begin an empty one, so this gives one line,
  // not two.
  copy.SetText("A\n");
  EXPECT_EQ(copy.lines(), std::vector<std::string>{"A"});
  copy.Clear();
  EXPECT_EQ(copy.Text(), "");
  EXPECT_THROW(copy[0], std::out_of_range);
}

TEST(Fields, LabelAndWidthFallBackToColumnAndSize) {
  TADOIBStringField field("qryAuxFilialCDFILIAL", "CDFILIAL", 4);
  EXPECT_EQ(field.DisplayName(), "CDFILIAL");
  EXPECT_EQ(field.EffectiveDisplayWidth(), 4);
  field.DisplayLabel = "Código";
  field.DisplayWidth = 6;
  EXPECT_EQ(field.DisplayName(), "Código");
  EXPECT_EQ(field.EffectiveDisplayWidth(), 6);
  EXPECT_EQ(field.AsString(), "") << "no data set";
}

}  // namespace
}  // namespace host::db
