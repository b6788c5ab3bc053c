// SPDX-License-Identifier: GPL-3.0-or-later
// File names between the program and the page's file system (a library of fenk.js).
//
// The program names files in code page 437, the bytes the user typed; the browser names
// them in Unicode, and the work folder keeps them so: its store, downloads and the files
// added through the page all carry the same names as the desktop's folder, in UTF-8
// (é typed as code page 437's 130 is the file "é"). So every path the C library hands
// to the file system is read as code page 437 (the bytes below 128 as they are, the
// upper half as the characters the code page shows), and the names of a folder come
// back to it in code page 437. A name with a character the code page lacks, which only
// the browser could have stored, comes back in UTF-8 as it stands.
//
// fenkHostNames.bytes() gives the page the same bytes, for the program's own name rules
// (Module.fenkHostNames).
mergeInto(LibraryManager.library, {
  $fenkHostNames: {
    upper: null,  // the characters of the bytes 128 … 255
    byteOf: null,  // character → byte, for the upper half
    // The characters come from the program's own table (cp437_text.h).
    table: function () {
      if (fenkHostNames.upper) return;
      var s = UTF8ToString(Module['_fenk_web_cp437_upper_half']());
      fenkHostNames.upper = s;
      fenkHostNames.byteOf = {};
      for (var i = 0; i < s.length; i++) fenkHostNames.byteOf[s.charAt(i)] = 128 + i;
    },
    // The name in the NUL-ended bytes at `ptr`.
    read: function (ptr) {
      fenkHostNames.table();
      var s = '';
      for (var b; (b = HEAPU8[ptr++]) !== 0;) s += b < 128 ? String.fromCharCode(b) : fenkHostNames.upper.charAt(b - 128);
      return s;
    },
    // The code page 437 bytes of `name`, or null when a character of it has none.
    bytes: function (name) {
      fenkHostNames.table();
      var out = [];
      for (var i = 0; i < name.length; i++) {
        var c = name.charCodeAt(i);
        var b = c < 128 ? c : fenkHostNames.byteOf[name.charAt(i)];
        if (b === undefined) return null;
        out.push(b);
      }
      return new Uint8Array(out);
    },
    // Writes `name` at `ptr`, NUL-ended, in at most `size` bytes with the NUL.
    write: function (name, ptr, size) {
      var b = fenkHostNames.bytes(name);
      if (!b) return stringToUTF8(name, ptr, size);
      b = b.subarray(0, size - 1);
      HEAPU8.set(b, ptr);
      HEAPU8[ptr + b.length] = 0;
      return b.length;
    },
  },
  $fenkHostNames__deps: ['$SYSCALLS'],
  $fenkHostNames__postset: 'SYSCALLS.getStr = fenkHostNames.read; Module["fenkHostNames"] = fenkHostNames;',

  // The entries of an open folder, one struct dirent each, as many as fit in `count`
  // bytes from the folder's position on; their names through fenkHostNames.
  __syscall_getdents64__deps: ['$fenkHostNames', '$SYSCALLS', '$FS'],
  __syscall_getdents64: function (fd, dirp, count) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (!stream.getdents) stream.getdents = FS.readdir(stream.path);
      var size = {{{ C_STRUCTS.dirent.__size__ }}}, pos = 0;
      var idx = Math.floor(FS.llseek(stream, 0, {{{ cDefine('SEEK_CUR') }}}) / size);
      for (; idx < stream.getdents.length && pos + size <= count; idx++, pos += size) {
        var name = stream.getdents[idx], node;
        if (name === '.') node = stream.node;
        else if (name === '..') node = FS.lookupPath(stream.path, {parent: true}).node;
        else node = FS.lookupNode(stream.node, name);
        var type = FS.isChrdev(node.mode) ? 2 : FS.isDir(node.mode) ? 4 : FS.isLink(node.mode) ? 10 : 8;
        var id = node.id, next = (idx + 1) * size;
        {{{ makeSetValue('dirp + pos', C_STRUCTS.dirent.d_ino, 'id', 'i64') }}};
        {{{ makeSetValue('dirp + pos', C_STRUCTS.dirent.d_off, 'next', 'i64') }}};
        {{{ makeSetValue('dirp + pos', C_STRUCTS.dirent.d_reclen, 'size', 'i16') }}};
        {{{ makeSetValue('dirp + pos', C_STRUCTS.dirent.d_type, 'type', 'i8') }}};
        fenkHostNames.write(name, dirp + pos + {{{ C_STRUCTS.dirent.d_name }}}, 256);
      }
      FS.llseek(stream, idx * size, {{{ cDefine('SEEK_SET') }}});
      return pos;
    } catch (e) {
      if (typeof FS === 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
});
