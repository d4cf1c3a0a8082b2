/*
 * Turns table rows into form controls, converting each caption and copying the row's look onto the
 * new control.
 */
#include "ui/layout.h"

#include "core/game.h"

namespace seirei {

void add_controls(Game& g, std::span<const ControlRow> rows) {
  for (const ControlRow& row : rows) {
    vcl::Control& c = g.form.add(row.kind, row.name, row.parent, row.bounds,
                                 row.caption.empty() ? std::string_view{} : sj(row.caption));
    c.font.face = row.look.face;
    c.font.size = row.look.size;
    c.font.color = row.look.text;
    // Without a back colour the assignment is skipped, so the control keeps what form.add gave it.
    if (row.look.back) c.color = *row.look.back;
    c.transparent = row.look.transparent;
    c.word_wrap = row.look.wrap;
    c.alignment = row.look.align;
    c.visible = row.look.visible;
  }
}

}  // namespace seirei
