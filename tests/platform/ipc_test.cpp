// The command channel's own rules: the posted message, the reply envelope,
// and replies from worker threads that arrive on the main thread once.
#include "platform/ipc.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

using namespace velstrand;
using namespace velstrand::platform;

TEST(IpcMessage, ParsesNameAndArguments) {
  auto m = parse_ipc_message(R"({"cmd":"list_stores","args":{"groupId":"g1"}})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->cmd, "list_stores");
  EXPECT_EQ(m->args, Json({{"groupId", "g1"}}));
  // A message without args is valid and yields an empty object, so a command need not tell the two
  // apart.
  auto no_args = parse_ipc_message(R"({"cmd":"get_all_config"})");
  ASSERT_TRUE(no_args.ok());
  EXPECT_TRUE(no_args->args.is_object() && no_args->args.empty());
}

// In order: no text, not an object, cmd missing, cmd empty, cmd not a string, args not an object,
// and text that is not JSON.
TEST(IpcMessage, RefusesMalformedMessages) {
  for (const char* text : {"", "[]", "{\"args\":{}}", "{\"cmd\":\"\"}", "{\"cmd\":1}",
                           "{\"cmd\":\"x\",\"args\":[1]}", "{not json"}) {
    EXPECT_FALSE(parse_ipc_message(text).ok()) << text;
  }
}

TEST(IpcEnvelope, CarriesValueOrRejectionUnchanged) {
  EXPECT_EQ(ok_envelope(Json::array({1, "二"})), R"({"ok":[1,"二"]})");
  EXPECT_EQ(err_envelope("Command x not found"), R"({"err":"Command x not found"})");
  Json error = {{"code", "NOT_FOUND"}, {"message", "未找到: x"}};
  EXPECT_EQ(err_envelope(error), R"({"err":{"code":"NOT_FOUND","message":"未找到: x"}})");
  // Invalid UTF-8 from a command does not throw on the way out.
  EXPECT_NO_THROW(ok_envelope(std::string("\xff\xfe")));
}

TEST(Responder, AnswerFromAWorkerArrivesOnTheMainThreadOnce) {
  const std::thread::id main_id = std::this_thread::get_id();
  std::vector<std::string> got;
  // A default id belongs to no thread, so the comparison with main_id fails if the callback never
  // ran.
  std::thread::id delivered_on;
  {
    Responder r([&](std::string text) {
      got.push_back(std::move(text));
      delivered_on = std::this_thread::get_id();
    });
    // The worker holds its own copy of the responder, and both copies share one answer: "done"
    // comes first and wins, "late" is dropped.
    std::thread worker([r] {
      r.resolve("done");
      r.reject("late");
    });
    // After the join the block ends and the last responder goes, all before the main loop has run.
    // The queued reply has to survive that.
    worker.join();
  }
  // Polls without blocking until the first reply, then drains what is left, so that a second
  // delivery would show up as a size of 2.
  for (int i = 0; i < 100 && got.empty(); ++i) g_main_context_iteration(nullptr, FALSE);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], R"({"ok":"done"})");
  EXPECT_EQ(delivered_on, main_id);
}

// Destroying the last responder without an answer sends an error envelope. The page would
// otherwise wait for ever on that call.
TEST(Responder, DroppedCallIsAnsweredInsteadOfLeftPending) {
  std::vector<std::string> got;
  {
    Responder r([&](std::string text) { got.push_back(std::move(text)); });
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\"err\""), std::string::npos);
}
