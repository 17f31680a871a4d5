// How part bytes show as text on the page and on the clipboard: each byte as the character
// of the same number (ISO 8859-1), which is also what Windows' Western code page shows for
// every byte a part holds. Pasted text goes back the same way; half-width katakana, which is
// how the same bytes look under Shift JIS, are taken as their bytes too.

export function bytesToText(bytes) {
  let text = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  }
  return text;
}

const utf8 = new TextEncoder();

// Writes the bytes of text[from, ...) into `into`; answers [characters taken, bytes put].
export function textToBytes(text, from, into) {
  let i = from;
  let n = 0;
  while (i < text.length && n < into.length) {
    const c = text.charCodeAt(i);
    if (c <= 0xff) {
      into[n++] = c;
    } else if (c >= 0xff61 && c <= 0xff9f) {
      into[n++] = c - 0xfec0;
    } else {
      // Anything else is no part byte; it goes in as UTF-8 so that the check can name it.
      const cp = text.codePointAt(i);
      const width = cp > 0xffff ? 2 : 1;
      const encoded = utf8.encode(text.slice(i, i + width));
      if (n + encoded.length > into.length) break;
      into.set(encoded, n);
      n += encoded.length;
      i += width;
      continue;
    }
    i++;
  }
  return [i - from, n];
}
