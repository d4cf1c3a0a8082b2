/*
 * Drives the game without real time passing: input sits in a queue sorted by due time, and waiting
 * either hands over the front event or jumps the clock to the end of the wait. Presented frames
 * are dropped, copied whole or patched row by row into last_frame, depending on the two mode
 * flags. Sounds and boxes end as trace lines, if there is a trace.
 */
#include "platform/headless.h"

#include <algorithm>

#include "base/text.h"
#include "base/trace.h"

namespace platform {

namespace {
void add(seirei::Trace* trace, std::string line) {
  if (trace) trace->add(std::move(line));
}
std::string flat(std::string_view sjis) {
  return seirei::trace_text(sjis);
}
}  // namespace

std::optional<base::InputEvent> HeadlessPlatform::wait_event(int timeout_ms) {
  const std::uint64_t until = clock_ + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  if (!input_.empty() && input_.front().first <= until) {
    // The clock jumps to the event's time but never back: at 100, an event due at 130 moves it to
    // 130, while one due at 80 leaves it.
    clock_ = std::max(clock_, input_.front().first);
    base::InputEvent ev = std::move(input_.front().second);
    input_.pop_front();
    return ev;
  }
  // Called before the clock moves, so if it throws, clock_ and empty_at_ keep their old values.
  if (input_.empty() && timeout_ms > 0 && on_dry_wait) on_dry_wait();
  clock_ = until;
  empty_at_ = until;
  return std::nullopt;
}

void HeadlessPlatform::queue_input(std::uint64_t at_ms, base::InputEvent ev) {
  // upper_bound puts the event behind those with the same time, so ties come out in the order they
  // were queued.
  auto at = std::upper_bound(input_.begin(), input_.end(), at_ms,
                             [](std::uint64_t t, const auto& e) { return t < e.first; });
  input_.insert(at, {at_ms, std::move(ev)});
}

void HeadlessPlatform::present(const base::Bitmap& frame) {
  ++presents;
  if (!frames_) return;
  // A change of size also needs a full copy, which resets the row numbers compared below.
  if (!moves_ || last_frame.width() != frame.width() || last_frame.height() != frame.height()) {
    last_frame = frame;
    shown_rows_ = frame.row_ids();
    return;
  }
  // Whole rows, where a window sends only the columns drawn: a row that is
  // wrong anywhere in the frame shows here.
  shown_rows_.resize(static_cast<std::size_t>(frame.height()), 0);
  for (int y = 0; y < frame.height(); ++y) {
    if (frame.row_id(y) == shown_rows_[static_cast<std::size_t>(y)]) continue;
    shown_rows_[static_cast<std::size_t>(y)] = frame.row_id(y);
    ++rows_sent;
    last_frame.copy_rect({0, y, frame.width(), 1}, frame, {0, y, frame.width(), 1});
  }
}

void HeadlessPlatform::move_rows(std::span<const RowMove> moves) {
  // The parameter hides the member counter, hence this->.
  this->moves += static_cast<int>(moves.size());
  for (const RowMove& m : moves)
    last_frame.copy_rect(m.to, last_frame, {m.to.x, m.from_y, m.to.w, m.to.h});
}

void HeadlessPlatform::wave_play(int channel, const std::filesystem::path& file) {
  add(trace_, "se: ch" + std::to_string(channel) + " " + file.filename().string());
}

void HeadlessPlatform::music_play(const std::filesystem::path& file) {
  music = file.filename().string();
  add(trace_, "bgm: " + music);
}

void HeadlessPlatform::music_stop() {
  music.clear();
  add(trace_, "bgm: stop");
}

void ScriptModal::message(std::string_view sjis) {
  ++boxes;
  add(trace_, "box: " + flat(sjis) + " -> OK");
}

bool ScriptModal::confirm(std::string_view sjis) {
  ++boxes;
  if (answers.empty()) {
    // Traced before the throw, so the unanswered box is still on record.
    add(trace_, "box: " + flat(sjis) + " -> (no answer)");
    throw NoAnswerError("a Yes/No box came with no answer queued: " + flat(sjis));
  }
  bool yes = answers.front();
  answers.pop_front();
  if (on_answer) on_answer(yes);
  add(trace_, "box: " + flat(sjis) + (yes ? " -> yes" : " -> no"));
  return yes;
}

void ScriptModal::error(std::string_view sjis) {
  ++boxes;
  last_error = flat(sjis);
  add(trace_, "error: " + last_error);
}

}  // namespace platform
