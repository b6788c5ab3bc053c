// fenk-convert's CSV reader: fenk-convert's own files and the shapes a spreadsheet or a
// script writes.
#include "csv_files.h"

#include <gtest/gtest.h>

namespace fenk::convert {
namespace {

// CSV texts held in memory go through readCsv, and the values, rate, counts flag, warnings and
// errors that come back are compared with tables. The rate is the inverse of the time step: in the
// fifth case the times 0 and 2 stand under a header in ms, so the step is 0.002 s and the rate 500
// Hz. A lone column without time still gives values, but no rate.
TEST(CsvFiles, ReadsTheFirstChannelAndTheRateOfTheTimeColumn) {
  const struct {
    const char* name;
    const char* text;
    std::vector<double> values;
    std::optional<double> rate_hz;
    bool counts;
  } cases[] = {
      {"fenk-convert's own",
       "time_s,ch1_V,ch2_V\n0,-2.5,1\n0.00005,-1.75,1\n",
       {-2.5, -1.75},
       20000,
       false},
      {"counts", "time_s,ch1_raw\n0,0\n0.001,37\n", {0, 37}, 1000, true},
      {"no header", "0,1.5\n0.5,2.5\n1,3.5\n", {1.5, 2.5, 3.5}, 2, false},
      {"one column, no time", "0.5\n-0.5\n", {0.5, -0.5}, std::nullopt, false},
      {"time in ms, last column", "\"volts\";\"Time (ms)\"\r\n1;0\r\n2;2\r\n", {1, 2}, 500, false},
      {"comments, blank lines, TABs",
       "# made by hand\n\ntime\tv\n;note\n0\t1\n1e-3\t+2\n",
       {1, 2},
       1000,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::vector<std::string> warnings;
    const auto a = readCsv(c.text, false, error, warnings, "x.csv");
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->values, c.values);
    // Ends the test when just one side has a rate, since the check below dereferences both.
    ASSERT_EQ(a->rate_hz.has_value(), c.rate_hz.has_value());
    if (c.rate_hz) {
      EXPECT_NEAR(*a->rate_hz, *c.rate_hz, 1e-9 * *c.rate_hz);
    }
    EXPECT_EQ(a->counts, c.counts);
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(CsvFiles, UnevenTimeStepsWarnAndBrokenLinesAreNamed) {
  std::string error;
  std::vector<std::string> warnings;
  // The times 0 to 0.9 s make three steps of 0.1, 0.7 and 0.1 s; their mean is 0.3 s, hence the
  // rate 1 / 0.3.
  const auto uneven = readCsv("t,v\n0,1\n0.1,2\n0.8,3\n0.9,4\n", false, error, warnings, "x.csv");
  ASSERT_TRUE(uneven);
  EXPECT_NEAR(*uneven->rate_hz, 1 / 0.3, 1e-9);
  EXPECT_EQ(warnings,
            std::vector<std::string>{"x.csv: its time steps are uneven: the mean step is taken"});

  const struct {
    const char* text;
    const char* error;
  } broken[] = {{"time_s,ch1_V\n0,1\n0.1,one\n", "line 3: \"one\" is no number"},
                {"time_s,ch1_V\n0,1\n0.1\n", "line 3: 1 fields, 2 wanted"},
                {"time_s\n0\n", "line 1: no column of values beside the time"},
                {"# nothing\n", "no values"}};
  for (const auto& b : broken) {
    SCOPED_TRACE(b.text);
    // Emptied so that the message of the case before can't pass for this one's.
    error.clear();
    EXPECT_FALSE(readCsv(b.text, false, error, warnings, "x.csv"));
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
}  // namespace fenk::convert
