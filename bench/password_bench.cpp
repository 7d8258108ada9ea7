// The password check: one gate check (read the file, derive, compare) with
// the production PBKDF2 round count.
#include "bench.h"
#include "password/pass_store.h"

namespace tavrin::bench {

void Bench_Password(const Paths& paths, Table& table) {
  const std::wstring file = paths.work + L"\\5_TavrPW.dat";
  const std::wstring password = L"ベンチ用ﾊﾟｽﾜｰﾄﾞ1";
  if (!Store_Password(password, file, kPass_Iterations)) {
    table.Note("password check not measured: cannot store a record");
    return;
  }
  std::vector<double> right, wrong;
  for (int i = 0; i < 5; ++i) {
    double start = Now();
    const bool accepted = Check_Password(password, file);
    right.push_back(Now() - start);
    start = Now();
    const bool refused = !Check_Password(L"違うパスワード", file);
    wrong.push_back(Now() - start);
    if (!accepted || !refused) {
      table.Note("password check gave a wrong answer");
      return;
    }
  }
  const double t = Median(right);
  const double w = Median(wrong);
  const std::string rounds = std::to_string(kPass_Iterations) + " rounds";
  table.Add({"gate check, right password (" + rounds + ")", Fixed(t, 3) + " s", "upper bound 0.8 s", t / 0.8,
             "0.1 - 0.8 s", t >= 0.1 && t <= 0.8});
  table.Add({"gate check, wrong password", Fixed(w, 3) + " s", "right password " + Fixed(t, 3) + " s", w / t,
             "(no early exit)", std::nullopt});
  ::DeleteFileW(file.c_str());
}

}  // namespace tavrin::bench
