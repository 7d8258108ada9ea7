// The password check: one gate check (read the file, derive, compare) with
// the production PBKDF2 round count.
#include <windows.h>

#include <bcrypt.h>

#include "bench.h"
#include "password/pass_store.h"

namespace tavrin::bench {
namespace {

// The fixed reference: the same number of PBKDF2-HMAC-SHA256 rounds of a
// fixed password and salt, straight through CNG; what any check with this
// round count costs on this machine at this moment.
double Reference_Seconds(ULONGLONG rounds) {
  BCRYPT_ALG_HANDLE prf = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&prf, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return -1;
  UCHAR password[] = "reference";
  UCHAR salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  UCHAR key[32] = {};
  const double start = Now();
  const bool ok = BCRYPT_SUCCESS(::BCryptDeriveKeyPBKDF2(prf, password, sizeof(password) - 1, salt, sizeof(salt),
                                                         rounds, key, sizeof(key), 0));
  const double seconds = Now() - start;
  ::BCryptCloseAlgorithmProvider(prf, 0);
  return ok ? seconds : -1;
}

}  // namespace

void Bench_Password(const Paths& paths, Table& table) {
  const std::wstring file = paths.work + L"\\5_TavrPW.dat";
  const std::wstring password = L"ベンチ用ﾊﾟｽﾜｰﾄﾞ1";
  if (!Store_Password(password, file, kPass_Iterations)) {
    table.Note("password check not measured: cannot store a record");
    return;
  }
  // Interleaved with the reference, so that both see the same machine.
  std::vector<double> right, wrong, reference, ratios;
  for (int i = 0; i < 5; ++i) {
    const double ref = Reference_Seconds(kPass_Iterations);
    double start = Now();
    const bool accepted = Check_Password(password, file);
    right.push_back(Now() - start);
    start = Now();
    const bool refused = !Check_Password(L"違うパスワード", file);
    wrong.push_back(Now() - start);
    if (!accepted || !refused || ref <= 0) {
      table.Note(ref <= 0 ? "password reference not measured: CNG refused it" : "password check gave a wrong answer");
      return;
    }
    reference.push_back(ref);
    ratios.push_back(right.back() / ref);
  }
  const double t = Median(right);
  const double w = Median(wrong);
  const double r = Median(ratios);
  const std::string rounds = std::to_string(kPass_Iterations) + " rounds";
  table.Add({"gate check, right password (" + rounds + ")", Fixed(t, 3) + " s",
             "PBKDF2-HMAC-SHA256, " + rounds + ", alone " + Fixed(Median(reference), 3) + " s", r, "<= 1.10x",
             r <= 1.10});
  table.Add({"gate check, wrong password", Fixed(w, 3) + " s", "right password " + Fixed(t, 3) + " s", w / t,
             "(no early exit)", std::nullopt});
  ::DeleteFileW(file.c_str());
}

}  // namespace tavrin::bench
