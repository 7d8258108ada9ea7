// Windows' MAX_PATH limit, which Wine does not have, put on this test
// program's own file calls while it lives: a plain path of MAX_PATH
// characters or more (a folder created from MAX_PATH - 12 on) fails with
// ERROR_FILENAME_EXCED_RANGE, as on a Windows without long paths switched
// on, and is noted; a "\\?\" path goes through. The program's code is linked
// into the test program, so its calls meet the limit too.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tavrin::test {

class Max_Path_Limit {
 public:
  Max_Path_Limit();
  ~Max_Path_Limit();
  Max_Path_Limit(const Max_Path_Limit&) = delete;
  Max_Path_Limit& operator=(const Max_Path_Limit&) = delete;
  // False when a file call of the program could not be reached.
  bool Active() const;
  // "function: path" of every call refused so far.
  std::vector<std::string> Refused() const;

 private:
  struct Hooks;
  std::unique_ptr<Hooks> hooks_;
};

}  // namespace tavrin::test
