// Cost of drawing the window: a full render of a form the size of the
// game's (~300 controls), a repaint when nothing changed, one when one
// label changed (only its rectangle is drawn), and the walk that finds
// what changed.
#include <benchmark/benchmark.h>

#include <string>

#include "base/text.h"
#include "platform/platform.h"
#include "vcl/event_loop.h"
#include "vcl/form.h"
#include "vcl/render.h"

namespace {

using vcl::Kind;
using vcl::sj;

class NullPlatform : public platform::Platform {
 public:
  std::uint64_t clock = 0;
  std::uint64_t now_ms() override { return clock; }
  void delay_ms(int ms) override { clock += ms; }
  std::optional<vcl::InputEvent> wait_event(int) override { return std::nullopt; }
  std::uint32_t clock_seed() override { return 1; }
  bool wants_frames() const override { return true; }
  void present(const vcl::Bitmap&) override {}
  std::uint32_t* frame_memory() override { return nullptr; }
  void before_drawing() override {}
  bool moves_rows() const override { return false; }
  int frame_pace_ms() const override { return 0; }
  void move_rows(std::span<const platform::RowMove>) override {}
  void set_caption(std::string_view) override {}
  void set_client_height(int) override {}
  void start_text_input(vcl::Rect) override {}
  void stop_text_input() override {}
  void wave_play(int, const std::filesystem::path&) override {}
  void music_play(const std::filesystem::path&) override {}
  void music_stop() override {}
};

// Twelve screens of 24 controls each, shown, plus the permanent labels and
// the scene picture: about as much as the game ever draws at once.
void build(vcl::Form& f) {
  vcl::Control& cg = f.add(Kind::Image, "cg", "", {157, 4, 200, 200});
  cg.canvas().fill_rect({0, 0, 200, 200}, vcl::colors::teal);
  for (int i = 0; i < 20; ++i) {
    auto& l = f.add(Kind::Label, "perm" + std::to_string(i), "",
                    {4 + (i % 4) * 150, 208 + (i / 4) * 16, 140, 14},
                    sj("所持金：") + std::to_string(1000 * i) + sj("ゴールド"));
    l.transparent = i % 2 == 0;
    l.font.color = vcl::colors::yellow;
  }
  for (int b = 0; b < 12; ++b) {
    const std::string box = "box" + std::to_string(b);
    f.add(Kind::GroupBox, box, "", {(b % 4) * 176, (b / 4) * 125, 172, 122}, sj("こうげき"));
    for (int k = 0; k < 24; ++k) {
      const std::string n = box + "_" + std::to_string(k);
      vcl::Rect r{4 + (k % 3) * 56, 14 + (k / 3) * 13, 54, 13};
      switch (k % 4) {
        case 0:
          f.add(Kind::Button, n, box, r, sj("すすむ"));
          break;
        case 1:
          f.add(Kind::Label, n, box, r, sj("ファイア") + std::to_string(k));
          break;
        case 2: {
          auto& l = f.add(Kind::Label, n, box, r, sj("ＨＰ回復\rＭＰ回復"));
          l.word_wrap = true;
          break;
        }
        case 3:
          f.add(Kind::Image, n, box, r).canvas().fill_rect({0, 0, 54, 13}, vcl::colors::olive);
          break;
      }
    }
  }
}

void BM_RenderFull(benchmark::State& state) {
  vcl::Form f;
  build(f);
  vcl::Bitmap frame;
  vcl::render(f, frame);  // texts into the cache, as after the first frame of play
  for (auto _ : state) {
    vcl::render(f, frame);
    benchmark::DoNotOptimize(frame.surface());
  }
  state.counters["controls"] = static_cast<double>(f.all().size());
}
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMillisecond);

// A message being typed: one label's text differs every frame.
void BM_RenderOneNewText(benchmark::State& state) {
  vcl::Form f;
  build(f);
  auto& moji = f.add(Kind::Label, "moji_l", "", {156, 208, 201, 157});
  moji.word_wrap = true;
  vcl::Bitmap frame;
  vcl::render(f, frame);
  int n = 0;
  for (auto _ : state) {
    moji.caption = sj("スライムがあらわれた！") + std::to_string(n++);
    vcl::render(f, frame);
  }
}
BENCHMARK(BM_RenderOneNewText)->Unit(benchmark::kMillisecond);

void BM_RepaintUnchanged(benchmark::State& state) {
  NullPlatform sys;
  vcl::Form f;
  build(f);
  vcl::EventLoop loop(sys, f);
  loop.repaint();
  for (auto _ : state) loop.repaint();
  if (loop.renders() != 1) state.SkipWithError("an unchanged tree was rendered again");
}
BENCHMARK(BM_RepaintUnchanged)->Unit(benchmark::kMicrosecond);

// One label of the status panel changes: the repaint draws its rectangle only.
void BM_RepaintOneLabel(benchmark::State& state) {
  NullPlatform sys;
  vcl::Form f;
  build(f);
  vcl::EventLoop loop(sys, f);
  loop.repaint();
  vcl::Control& l = f["perm3"];
  int n = 0;
  for (auto _ : state) {
    l.caption = (n++ % 2) ? sj("所持金：3000ゴールド") : sj("所持金：3001ゴールド");
    loop.repaint();
  }
}
BENCHMARK(BM_RepaintOneLabel)->Unit(benchmark::kMicrosecond);

// The walk that finds what changed, when nothing did. The argument is how
// many of the twelve screens show (in play most are hidden).
void BM_FindDamage(benchmark::State& state) {
  vcl::Form f;
  build(f);
  for (int b = static_cast<int>(state.range(0)); b < 12; ++b)
    f["box" + std::to_string(b)].visible = false;
  vcl::Repainter r;
  vcl::Bitmap frame;
  r.repaint(f, frame);
  for (auto _ : state) benchmark::DoNotOptimize(r.repaint(f, frame));
}
BENCHMARK(BM_FindDamage)->Arg(12)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

// The opening's scroll, one 10 ms tick: its picture of white lines on black
// stretched up onto itself, and a new line at the bottom every 30 ticks, as
// the game draws them. With the argument 1 the picture's pixels are also
// handed out in order every tick, as a repaint that blits them would ask.
void BM_OpeningScrollStep(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  const vcl::Font font{vcl::Face::Gothic, 27, true, vcl::colors::white};
  const std::string lines[] = {sj("遠い昔、精霊たちの住む島があった。"),
                               sj("その島に、ひとりの若者が流れ着いた。"),
                               sj("若者は、まだ何も知らなかった。")};
  vcl::Bitmap pic(690, 360);
  pic.fill_rect({0, 0, 690, 360}, vcl::colors::black);
  int tick = 0, line = 0;
  auto step = [&] {
    pic.copy_rect({0, -2, 690, 361}, pic, {0, 1, 690, 359});
    if (++tick < 30) return;
    tick = 0;
    const std::string& text = lines[line++ % 3];
    const vcl::Rect box = vcl::measure_text(text, font);
    pic.fill_rect({30, 330, box.w, box.h}, vcl::colors::black);
    vcl::text_out(pic, 30, 330, text, font);
  };
  for (int i = 0; i < 600; ++i) step();  // the picture full of lines
  for (auto _ : state) {
    step();
    if (shown) benchmark::DoNotOptimize(pic.surface());
  }
  int text_rows = 0;
  for (int y = 0; y < 360; ++y) text_rows += pic.row_end(y) > 0;
  state.counters["text_rows"] = text_rows;
}
BENCHMARK(BM_OpeningScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
