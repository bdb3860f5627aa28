// How engines report the system's messages. Windows show them in boxes,
// command-line tools print them.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

enum class MessageKind {
  Tip,      // confirmation or success: shown only while confirmation tips are on
  Refusal,  // an operation refused: always shown
  Error,    // a failure: always shown
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void show(MessageKind kind, const std::string& text) = 0;
};

// Drops everything.
class NullSink final : public MessageSink {
 public:
  void show(MessageKind, const std::string&) override {}
};

// Prints each message as one line.
class StreamSink final : public MessageSink {
 public:
  explicit StreamSink(std::ostream& out, std::string prefix = {}) : out_(out), prefix_(std::move(prefix)) {}
  void show(MessageKind kind, const std::string& text) override;

 private:
  std::ostream& out_;
  std::string prefix_;
};

// Keeps every message (tests, batch tools).
class CollectingSink final : public MessageSink {
 public:
  void show(MessageKind kind, const std::string& text) override { messages.emplace_back(kind, text); }
  std::vector<std::string> texts() const;
  std::vector<std::pair<MessageKind, std::string>> messages;
};

// The sink engines use when none is passed: standard error.
MessageSink& stderrSink();

}  // namespace corvane
