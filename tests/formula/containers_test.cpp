/*
 * Checks the formula engine's small containers: a Tbian series' fill and length clamping, the
 * TFunclist name table's case-insensitive lookup, duplicate refusal and capacity, and
 * GetModalStr's comment stripping. Each test builds its own object and reads its state back
 * directly; the function table reports through a CollectingSink, so its messages compare as plain
 * texts.
 */
#include <gtest/gtest.h>

#include "common/messages.h"
#include "formula/funclist.h"
#include "formula/modalstr.h"
#include "formula/tbian.h"

namespace corvane {
namespace {

// SetValue(2.5, 3) sets len to 3 but fills indices 0 through 3; index 4, preset to 9, shows the
// write stops there.
TEST(Tbian, SetValueWritesOneMoreThanTheLength) {
  auto b = std::make_unique<Tbian>("x", 0);
  b->value[4] = 9;
  b->SetValue(2.5, 3);
  EXPECT_EQ(b->len, 3);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(b->value[i], 2.5);
  EXPECT_EQ(b->value[4], 9);
}

TEST(Tbian, LengthsStayInsideTheArray) {
  auto b = std::make_unique<Tbian>("x", 0);
  b->SetValue(1, 20000);
  EXPECT_EQ(b->len, kMaxBars);
  auto c = std::make_unique<Tbian>();
  c->SetBian(*b);
  EXPECT_EQ(c->name, "x");
  EXPECT_EQ(c->len, kMaxBars);
}

TEST(TFunclist, DuplicateIsRefusedWithAMessageAndTheFirstEntryStays) {
  CollectingSink sink;
  TFunclist t(&sink);
  SubFunc first = [](TGS&, const std::string&, const std::string&, const TXX&) { return true; };
  SubFunc second = [](TGS&, const std::string&, const std::string&, const TXX&) { return false; };
  t.Add("ma", first);
  t.Add("MA", second);
  ASSERT_EQ(sink.texts(), std::vector<std::string>{"函数表已存在:MA"});
  EXPECT_EQ(t.getfunc("Ma"), first);
  EXPECT_EQ(t.getfunc(""), nullptr);
  EXPECT_EQ(t.getnote("nosuch"), "");
  EXPECT_EQ(sink.texts().back(), "不存在函数:nosuch");
}

// Adding kMaxNames + 5 names keeps exactly kMaxNames, and the overflow sends no message to the
// sink, unlike a duplicate.
TEST(TFunclist, FullTableDropsFurtherNamesSilently) {
  CollectingSink sink;
  TFunclist t(&sink);
  for (int i = 0; i < TFunclist::kMaxNames + 5; ++i) t.Add("f" + std::to_string(i), nullptr);
  EXPECT_EQ(t.count(), TFunclist::kMaxNames);
  EXPECT_TRUE(sink.messages.empty());
}

TEST(GetModalStr, StripsCommentsAndKeepsStringsAndDirectives) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"A:=1; // note\r\nB:=2;", "A:=1; \r\nB:=2;"},
      {"A{x}B(*y*)C", "ABC"},
      {"{$I x}'{no}'", "{$I x}'{no}'"},
      {"A:=1;{ runs to the end", "A:=1;"},
      {"X:='//';", "X:='//';"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetModalStr(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane
