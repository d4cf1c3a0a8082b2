// The developers' panel below the window's visible rows: buttons that change
// the record directly so that a developer can jump ahead. Nothing in the game
// shows it.
#pragma once

namespace seirei {
class Game;

// The contents of GroupBox1 with their handlers; first_b starts hidden (the
// name confirmation shows it) and sp_l_l is written by the status refresh.
void build_debug_panel(Game& g);
// seirei --debug: the window grows to show the rows below 380 and the panel shows.
void debug_mode(Game& g);

void Button59Click(Game& g);  // ダンジョン進む
void Button25Click(Game& g);  // フシギュア
void Button6Click(Game& g);   // 味方のターン
void Button10Click(Game& g);  // star
void Button67Click(Game& g);  // ☆
void first_bClick(Game& g);   // マップへ
void Button54Click(Game& g);  // かね
void Button68Click(Game& g);  // 攻撃・属性
void Button40Click(Game& g);  // lvup
void Button5Click(Game& g);   // 敵のターン
void Button57Click(Game& g);  // w.lv
void Button69Click(Game& g);  // 死の回数0
void Button70Click(Game& g);  // クラスup
void Button58Click(Game& g);  // exp
void Button4Click(Game& g);   // 戦闘終了
void Button3Click(Game& g);   // 敵出現
void Button55Click(Game& g);  // lv:=100;
void Button2Click(Game& g);   // 全技
void Button66Click(Game& g);  // エクストラ敵
void Button61Click(Game& g);  // point
void BitBtn9Click(Game& g);   // BGM OFF
void BitBtn8Click(Game& g);   // BGM ON

}  // namespace seirei
