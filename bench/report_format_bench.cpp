// The per-value cost of the formatting every output row pays, by format.
#include <benchmark/benchmark.h>

#include "host/report/engine/value_format.h"

namespace {

using host::report::ColumnFormat;

// One column definition is built before the loop, so its set-up stays out of the timing; each pass
// then formats the same stored text once.
void format_values(benchmark::State& state, ColumnFormat format, const char* stored, host::report::ValueTarget target) {
  host::report::ColumnDefinition column;
  column.format = format;
  column.decimals = 1;
  column.map = {{"E", "Enteral"}, {"P", "Parenteral"}};
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the string's capacity, so later passes time the formatting rather than
    // repeated allocation.
    out.clear();
    host::report::append_value(out, column, stored, false, target);
    benchmark::DoNotOptimize(out.data());
  }
  // One value per iteration, so the reported items per second are values per second.
  state.SetItemsProcessed(state.iterations());
}

using host::report::ValueTarget;
BENCHMARK_CAPTURE(format_values, text, ColumnFormat::Text, "Nutrison Energy", ValueTarget::Flat);
BENCHMARK_CAPTURE(format_values, map, ColumnFormat::Map, "E", ValueTarget::Flat);
BENCHMARK_CAPTURE(format_values, date, ColumnFormat::Date, "2024-03-01", ValueTarget::Flat);
BENCHMARK_CAPTURE(format_values, number_flat, ColumnFormat::Number, "1250.5", ValueTarget::Flat);
// Same column and text as number_flat; only the target differs.
BENCHMARK_CAPTURE(format_values, number_display, ColumnFormat::Number, "1250.5", ValueTarget::Display);
BENCHMARK_CAPTURE(format_values, hours, ColumnFormat::Hours, "23.98333333", ValueTarget::Flat);

}  // namespace
