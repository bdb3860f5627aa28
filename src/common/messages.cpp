/*
 * Implements the stream and collecting sinks and the shared standard-error sink.
 */
#include "common/messages.h"

#include <iostream>

namespace corvane {

// The kind is ignored, and each line is flushed at once.
void StreamSink::show(MessageKind, const std::string& text) { out_ << prefix_ << text << '\n' << std::flush; }

std::vector<std::string> CollectingSink::texts() const {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.second);
  return out;
}

MessageSink& stderrSink() {
  // One sink for the whole process, created on first use.
  static StreamSink sink(std::cerr);
  return sink;
}

}  // namespace corvane
