// The page around the game: the loading bar, the buttons of the bar. The
// game's own half of the page is web/platform.js.
'use strict';
var Module = {
  canvas: document.getElementById('screen'),
  setStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) document.getElementById('done').style.width = (100 * m[1] / m[2]).toFixed(1) + '%';
    if (text) document.getElementById('status').textContent = text.replace(/\(.*\)/, '').trim() || 'Loading…';
  },
  onStart() { document.getElementById('loading').hidden = true; },
  onClosed() { document.getElementById('ended').hidden = false; },
  printErr(text) { console.warn(text); },
};

document.getElementById('close').addEventListener('click', () => Module.seirei.quit());
document.getElementById('fullscreen').addEventListener('click', () => Module.seirei.toggleFullscreen());
document.getElementById('export').addEventListener('click', () => {
  const bytes = Module.seirei.exportSave();
  if (!bytes) { alert('There is no saved game in this browser yet.'); return; }
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  a.download = 'my.dat';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
});
document.getElementById('import').addEventListener('change', async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  if (!confirm('Replace the game kept in this browser with ' + file.name + '?')) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  Module.seirei.importSave(bytes, (err) => {
    if (err) alert('The save could not be kept: ' + err); else location.reload();
  });
});
