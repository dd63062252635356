/*
 * Fills a fresh SQLite file with patients, admissions, prescriptions and administration times
 * until the requested number of times is reached. The schema and lookup scripts run first, because
 * the branches, services and diets used by the inserts are read back from the lookup rows. One
 * Random, started from the seed, makes the random choices, so the order of its draws is part of
 * the result: an extra draw changes the rows after it. The file takes its final name only after
 * the transaction is committed and the handle closed.
 */
#include "prescription_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "civil_date.h"
#include "pending_file.h"
#include "sqlite_database.h"

namespace vmq::data {

namespace {

// splitmix64: small, and the same sequence on every compiler and library,
// which the standard distributions do not promise.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The mixing relies on unsigned arithmetic wrapping at 64 bits; a signed type would overflow
    // with undefined behaviour.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to count - 1; the modulo bias is far below what test data cares about.
  std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    // The list must not be empty, since below() would divide by zero. The result refers into the
    // list, which has to outlive it.
    return items[below(items.size())];
  }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

struct Minute {
  int hour;
  int minute;
};

// The same schedules as the sample data: several cross midnight.
const std::vector<std::vector<Minute>> enteral_schedules = {
    {{6, 0}, {10, 0}, {14, 0}, {18, 0}, {22, 0}, {2, 0}},
    {{8, 30}, {14, 0}, {20, 30}, {2, 30}},
    {{0, 0}, {6, 0}, {12, 0}, {18, 0}},
    {{23, 30}, {7, 45}, {15, 20}},
    {{13, 20}, {21, 10}, {0, 15}, {5, 40}},
    {{23, 59}, {6, 0}, {12, 0}, {18, 0}},
    {{9, 0}, {15, 0}, {21, 0}},
};
const std::vector<std::vector<Minute>> parenteral_schedules = {{{18, 0}}, {{22, 0}}, {{20, 0}, {8, 0}}, {{23, 59}}};

const std::vector<std::string> first_names = {
    "Maria",    "José",  "Ana",  "João",    "Antônio", "Francisca", "Luís",     "Márcia",    "Sebastião", "Conceição",
    "Raimundo", "Lúcia", "Inês", "Vitória", "Cecília", "Gonçalo",   "Benedito", "Aparecida", "Joaquim",   "Helena"};
const std::vector<std::string> surnames = {"da Silva", "dos Santos", "Conceição", "Araújo",  "Gonçalves", "Magalhães",
                                           "Assunção", "Ribeiro",    "Patrício",  "Brandão", "Lemos",     "Pereira",
                                           "Simões",   "Nóbrega",    "Guimarães", "Falcão"};

const std::vector<double> enteral_volumes = {150.0, 200.0, 250.0, 300.0, 62.5};
const std::vector<double> enteral_rates = {0.0, 50.0, 62.5, 83.3, 100.0};  // 0: by gravity, no rate
const std::vector<double> parenteral_volumes = {1000.0, 1500.0, 2000.0, 1250.5};

struct Diet {
  std::string code;
  bool parenteral;
  bool oral;        // a form the diet list does not offer: taken by mouth
  bool peripheral;  // a parenteral formula made for a peripheral vein
};

struct Branch {
  std::string code;
  std::vector<std::string> services;
};

// Returns the first branches in code order, as many as wanted or all of them for 0, each with at
// least one service for insert_rows to pick from.
std::vector<Branch> read_branches(const SqliteDatabase& db, int wanted) {
  std::vector<Branch> branches;
  auto rows = db.prepare("SELECT CDFILIAL FROM FILIAL ORDER BY CDFILIAL");
  while (rows.step()) branches.push_back({rows.column_text(0), {}});
  if (wanted == 0) wanted = static_cast<int>(branches.size());
  if (wanted > static_cast<int>(branches.size())) {
    throw std::runtime_error("--branches must be at most " + std::to_string(branches.size()) +
                             ", the number of branches of the lookup data");
  }
  branches.resize(static_cast<std::size_t>(wanted));
  auto services = db.prepare("SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = ?1 ORDER BY CDSERVFILI");
  for (auto& branch : branches) {
    services.bind(1, branch.code);
    while (services.step()) branch.services.push_back(services.column_text(0));
    // SQLite refuses new bindings on a statement that was stepped and not reset, so this must come
    // before the next branch is bound.
    services.reset();
    if (branch.services.empty()) throw std::runtime_error("branch " + branch.code + " has no service");
  }
  return branches;
}

// Diets the diet list offers, and the others, which turn up now and then.
std::array<std::vector<Diet>, 2> read_diets(const SqliteDatabase& db) {
  std::array<std::vector<Diet>, 2> diets;
  auto rows = db.prepare(
      "SELECT CDDIETPAD, IDFORMDIET = '2', instr(lower(DSDIETPAD), 'parenteral') > 0, "
      "instr(lower(DSDIETPAD), 'periférica') > 0 FROM DIETPADR ORDER BY CDDIETPAD");
  while (rows.step()) {
    const bool listed = rows.column_int(1) != 0;
    const bool parenteral = listed && rows.column_int(2) != 0;
    // A diet outside the list counts as oral whatever its description says, and the peripheral
    // text matters only for a parenteral one.
    diets[listed ? 0 : 1].push_back({rows.column_text(0), parenteral, !listed, parenteral && rows.column_int(3) != 0});
  }
  if (diets[0].empty()) throw std::runtime_error("the lookup data has no enteral or parenteral diet");
  // The occasional pick of an unlisted diet then falls back to a listed one instead of meeting an
  // empty list.
  if (diets[1].empty()) diets[1] = diets[0];
  return diets;
}

// Decimal hours of every minute of the day as the engine itself rounds them,
// so the stored value is exactly ROUND(h + m / 60.0, 8).
std::array<double, 24 * 60> decimal_hours(const SqliteDatabase& db) {
  std::array<double, 24 * 60> hours{};
  // X / 60 divides integers and gives the hour, while 60.0 keeps the fraction: minute 920, which
  // is 15:20, becomes 15 + 20 / 60.0 = 15.33333333. X is also the array index, up to 1439.
  auto rows = db.prepare(
      "WITH RECURSIVE M(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM M WHERE X < 1439) "
      "SELECT X, ROUND(X / 60 + (X % 60) / 60.0, 8) FROM M");
  while (rows.step()) hours[static_cast<std::size_t>(rows.column_int(0))] = rows.column_double(1);
  return hours;
}

std::string numbered(const char* prefix, long long number, int width) {
  std::string digits = std::to_string(number);
  // A number longer than the width is kept whole, not cut. With prefix G and width 9, 42 becomes
  // G000000042.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return prefix + digits;
}

// Every statement lives only here, so the database can be closed after.
GeneratorSummary insert_rows(const SqliteDatabase& db, const GeneratorOptions& options, long first_day, long last_day) {
  const auto branches = read_branches(db, options.branches);

  const auto diets = read_diets(db);
  const auto hours = decimal_hours(db);
  Random random(options.seed);

  GeneratorSummary summary;
  summary.branches = static_cast<int>(branches.size());
  // 10 rows give 10 patients and 1,000,000 give 6666. Admissions draw from them at random, so a
  // patient can have several or none.
  summary.patients = std::max<long long>(10, options.rows / 150);

  auto insert_patient = db.prepare("INSERT INTO PACIENTE (CDPACIENTE, NMPACIENTE) VALUES (?1, ?2)");
  for (long long i = 1; i <= summary.patients; ++i) {
    const std::string name = random.pick(first_names) + " " + random.pick(surnames) + " " + random.pick(surnames);
    insert_patient.bind(1, numbered("", i, 8)).bind(2, name).run();
  }

  auto insert_admission = db.prepare(
      "INSERT INTO INTERNACAO (CDINTERNACAO, CDPACIENTE, CDFILIAL, CDSERVFILI, CDLEITO, DTINTERNACAO) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  auto insert_prescription = db.prepare(
      "INSERT INTO PRESCDIETA (CDPRESCDIETA, CDINTERNACAO, DTPRESC, CDDIETPAD, IDVIA, QTVOLUME, QTVAZAO, IDVIAINFUSAO) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  auto insert_time = db.prepare("INSERT INTO PRESCDIETAHOR (CDPRESCDIETA, HRCONSCONF) VALUES (?1, ?2)");

  // Both ends of the period count, so a single day gives 1 and below() has a valid count.
  const auto span = static_cast<std::size_t>(last_day - first_day + 1);
  // This ends because each admission adds at least one time: its first day lies inside the period
  // and no schedule is empty. The tests in the inner loops stop at exactly options.rows, even in
  // the middle of a schedule.
  while (summary.administrations < options.rows) {
    // The count is read before it grows, so admissions take the branches in turn: with 3 branches,
    // G000000001 and G000000004 both go to the first.
    const auto& branch = branches[static_cast<std::size_t>(summary.admissions) % branches.size()];
    const auto& service = random.pick(branch.services);
    const long start = first_day + static_cast<long>(random.below(span));
    const long length = 1 + static_cast<long>(random.below(8));
    const std::string admission = numbered("G", ++summary.admissions, 9);
    insert_admission.bind(1, admission)
        .bind(2, numbered("", 1 + static_cast<long long>(random.below(static_cast<std::size_t>(summary.patients))), 8))
        .bind(3, branch.code)
        .bind(4, service)
        .bind(5, service.substr(0, 3) + "-" + numbered("", 1 + static_cast<long long>(random.below(20)), 2))
        .bind(6, civil_from_days(start))
        .run();

    const Diet& main_diet = random.pick(diets[random.chance(5) ? 1 : 0]);
    // Both arms are named vectors of one type, so the conditional copies nothing and the reference
    // stays valid for the whole stay.
    const auto& schedule = random.pick(main_diet.parenteral ? parenteral_schedules : enteral_schedules);
    for (long day = start; day < start + length && day <= last_day; ++day) {
      const std::string date = civil_from_days(day);
      const bool second_diet = random.chance(15);
      // Testing the count before the insert keeps a prescription without times from being written.
      for (int order = 0; order < (second_diet ? 2 : 1) && summary.administrations < options.rows; ++order) {
        const Diet& diet = order == 0 ? main_diet : random.pick(diets[0]);
        const auto& times = order == 0 ? schedule : random.pick(enteral_schedules);
        const long long id = ++summary.prescriptions;
        insert_prescription.bind(1, id).bind(2, admission).bind(3, date).bind(4, diet.code);
        if (diet.parenteral) {
          const double volume = random.pick(parenteral_volumes);
          insert_prescription.bind(5, std::string_view("P")).bind(6, volume);
          // The day's volume over 24 hours, rounded to one decimal by adding a half and cutting:
          // 1250.5 / 24 * 10 + 0.5 is about 521.54, cut to 521 and stored as 52.1.
          insert_prescription.bind(7, static_cast<double>(static_cast<long long>(volume / 24.0 * 10.0 + 0.5)) / 10.0);
          insert_prescription.bind(8, std::string_view(diet.peripheral ? "P" : "C"));
        } else {
          const double rate = random.pick(enteral_rates);
          insert_prescription.bind(5, std::string_view(diet.oral ? "O" : "E")).bind(6, random.pick(enteral_volumes));
          if (rate > 0) {
            insert_prescription.bind(7, rate);
          } else {
            // SQLite keeps bindings across a reset, so without this the rate of an earlier
            // prescription would be stored again; the same holds for parameter 8 below.
            insert_prescription.bind_null(7);
          }
          insert_prescription.bind_null(8);
        }
        insert_prescription.run();
        for (const Minute& time : times) {
          if (summary.administrations >= options.rows) break;
          // Only the time of day is stored: 2:00 listed after 22:00 becomes 2.0 under the same
          // prescription, with no date of its own.
          insert_time.bind(1, id).bind(2, hours[static_cast<std::size_t>(time.hour * 60 + time.minute)]).run();
          ++summary.administrations;
        }
      }
    }
  }

  return summary;
}

}  // namespace

GeneratorSummary write_prescription_database(const GeneratorOptions& options, std::string_view schema_sql,
                                             std::string_view lookup_sql) {
  const auto first_day = parse_iso_date(options.from);
  const auto last_day = parse_iso_date(options.to);
  // The dates are compared only once both have parsed. Equal dates pass, as a period of one day.
  if (!first_day || !last_day || *first_day > *last_day) throw std::runtime_error("invalid period");
  if (options.rows < min_generated_rows || options.rows > max_generated_rows) {
    throw std::runtime_error("the number of rows must be from 10 to 10000000");
  }

  // Declared before the database so that, when something throws, the connection is destroyed first
  // and the temporary file is removed after it.
  PendingFile file(options.out);
  SqliteDatabase db(file.temporary_path().string());
  // Nothing to protect while the file is still temporary: a failure throws
  // it away anyway.
  db.execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;");
  db.execute(schema_sql, "schema");
  db.execute(lookup_sql, "lookup data");

  const GeneratorSummary summary = insert_rows(db, options, *first_day, *last_day);
  // SQLite does not change the journal mode inside a transaction, so that step follows the COMMIT.
  db.execute("COMMIT; PRAGMA journal_mode = DELETE;");
  // A failure here throws before commit() is reached, which leaves the target as it was.
  db.close();
  file.commit();
  return summary;
}

}  // namespace vmq::data
