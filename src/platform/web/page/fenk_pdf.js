// SPDX-License-Identifier: GPL-3.0-or-later
// Printer job pages as a PDF document, as fenk-printview makes one: a page per printed
// page, the size of the printed area (dots ÷ dots per inch), showing the dots as sharp
// cells. Each page is one 1-bit image (0 ink, 1 paper), compressed with the browser's
// deflate (the zlib form PDF's FlateDecode reads).
'use strict';
window.fenkPdf = (function () {
  var text = new TextEncoder();
  function deflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }
  function points(dots, dpi) { return (dots * 72 / (dpi || 72)).toFixed(3).replace(/\.?0+$/, ''); }

  // `pages`: {width, height, dpiX, dpiY, bits}, bits holding the rows of dots, each row
  // padded to whole bytes, bit 7 first, 1 for paper. A promise of the document's Blob.
  function documentOf(pages) {
    return Promise.all(pages.map(function (p) { return deflate(p.bits); })).then(function (images) {
      var parts = [], offsets = [], at = 0;
      function put(x) {
        var b = typeof x === 'string' ? text.encode(x) : x;
        parts.push(b);
        at += b.length;
      }
      function object(n, body, stream) {
        offsets[n] = at;
        put(n + ' 0 obj\n' + body + '\n');
        if (stream) {
          put('stream\n');
          put(stream);
          put('\nendstream\n');
        }
        put('endobj\n');
      }
      put('%PDF-1.4\n%\xE2\xE3\xCF\xD3\n');
      var kids = pages.map(function (_, i) { return (4 + 3 * i) + ' 0 R'; });
      object(1, '<< /Type /Catalog /Pages 2 0 R >>');
      object(2, '<< /Type /Pages /Kids [' + kids.join(' ') + '] /Count ' + pages.length + ' >>');
      object(3, '<< /Creator (fenk) /Producer (fenk) >>');
      pages.forEach(function (p, i) {
        var n = 4 + 3 * i, w = points(p.width, p.dpiX), h = points(p.height, p.dpiY);
        object(n, '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ' + w + ' ' + h + '] ' +
                  '/Resources << /XObject << /Im0 ' + (n + 2) + ' 0 R >> >> /Contents ' + (n + 1) + ' 0 R >>');
        var draw = text.encode('q ' + w + ' 0 0 ' + h + ' 0 0 cm /Im0 Do Q');
        object(n + 1, '<< /Length ' + draw.length + ' >>', draw);
        object(n + 2, '<< /Type /XObject /Subtype /Image /Width ' + p.width + ' /Height ' + p.height +
                      ' /ColorSpace /DeviceGray /BitsPerComponent 1 /Interpolate false' +
                      ' /Filter /FlateDecode /Length ' + images[i].length + ' >>', images[i]);
      });
      var count = 4 + 3 * pages.length, xref = at;
      var table = 'xref\n0 ' + count + '\n0000000000 65535 f \n';
      for (var k = 1; k < count; k++) table += String(offsets[k]).padStart(10, '0') + ' 00000 n \n';
      put(table);
      put('trailer\n<< /Size ' + count + ' /Root 1 0 R /Info 3 0 R >>\nstartxref\n' + xref + '\n%%EOF\n');
      return new Blob(parts, {type: 'application/pdf'});
    });
  }
  return {document: documentOf};
})();
