// Opens sealed vault blobs the way the vault's browser side does, with WebCrypto only: a second,
// independent reader of the format.
//
//   node open-vault.mjs BLOB KEYS.json
//
// KEYS.json: {"keys": [{"d": <base64url 32-byte private scalar>, "x963": <base64url 65-byte public key>}]}
// Prints one JSON object: {"header": <header>, "opened": [{"kid", "ok", "meta", "photo" | "error"}]},
// one entry per key, in order. "meta" is the decrypted meta text, "photo" the photo in base64url.
import { readFile } from 'node:fs/promises';

const subtle = globalThis.crypto.subtle;

// Must match the labels the sealing side uses.
const photoLabel = 'vestagon/photo/v1/';
const metaLabel = 'vestagon/meta/v1/';
const wrapLabel = 'vestagon/wrap/v1/';
const wrapInfo = 'vestagon/wrap/v1';

const utf8 = new TextEncoder();
const strictUTF8 = new TextDecoder('utf-8', { fatal: true });

function fromB64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error(`not base64url: ${text}`);
  const std = text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4);
  return new Uint8Array(Buffer.from(std, 'base64'));
}

function toB64url(bytes) {
  return Buffer.from(bytes).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function concat(...parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

async function keyID(publicKey) {
  return toB64url(new Uint8Array(await subtle.digest('SHA-256', publicKey))).slice(0, 16);
}

async function gcmOpen(rawKey, iv, sealed, aad) {
  const key = await subtle.importKey('raw', rawKey, 'AES-GCM', false, ['decrypt']);
  const params = { name: 'AES-GCM', iv, additionalData: aad, tagLength: 128 };
  return new Uint8Array(await subtle.decrypt(params, key, sealed));
}

function parseBlob(blob) {
  if (blob.length < 4) throw new Error('blob too short');
  const n = new DataView(blob.buffer, blob.byteOffset, blob.length).getUint32(0, false);
  if (4 + n + 16 > blob.length) throw new Error('header length beyond the blob');
  const headerText = strictUTF8.decode(blob.subarray(4, 4 + n));
  return { header: JSON.parse(headerText), body: blob.subarray(4 + n) };
}

async function openFor(header, body, key) {
  const own = fromB64url(key.x963);
  const kid = await keyID(own);
  const member = header.recipients.find((r) => r.kid === kid);
  if (!member) return { kid, ok: false, error: 'not a recipient' };

  const privateKey = await subtle.importKey(
    'jwk',
    { kty: 'EC', crv: 'P-256', d: key.d, x: toB64url(own.subarray(1, 33)), y: toB64url(own.subarray(33, 65)) },
    { name: 'ECDH', namedCurve: 'P-256' },
    false,
    ['deriveBits'],
  );
  const epk = fromB64url(member.epk);
  const ephemeral = await subtle.importKey('raw', epk, { name: 'ECDH', namedCurve: 'P-256' }, false, []);
  const shared = await subtle.deriveBits({ name: 'ECDH', public: ephemeral }, privateKey, 256);

  const hkdfKey = await subtle.importKey('raw', shared, 'HKDF', false, ['deriveBits']);
  const wrapKey = await subtle.deriveBits(
    { name: 'HKDF', hash: 'SHA-256', salt: concat(epk, own), info: utf8.encode(wrapInfo) },
    hkdfKey,
    256,
  );
  const id = header.photoId;
  const contentKey = await gcmOpen(wrapKey, fromB64url(member.iv), fromB64url(member.ct), utf8.encode(wrapLabel + id));
  if (contentKey.length !== 32) throw new Error('content key is not 32 bytes');

  const metaIV = fromB64url(header.meta.iv);
  const meta = await gcmOpen(contentKey, metaIV, fromB64url(header.meta.ct), utf8.encode(metaLabel + id));
  const metaText = strictUTF8.decode(meta);
  JSON.parse(metaText); // the facts must be JSON
  const photo = await gcmOpen(contentKey, fromB64url(header.iv), body, utf8.encode(photoLabel + id));
  return { kid, ok: true, meta: metaText, photo: toB64url(photo) };
}

async function main() {
  const [blobPath, keysPath] = process.argv.slice(2);
  if (!blobPath || !keysPath) {
    console.error('usage: node open-vault.mjs BLOB KEYS.json');
    process.exit(2);
  }
  const blob = new Uint8Array(await readFile(blobPath));
  const { keys } = JSON.parse(await readFile(keysPath, 'utf8'));
  const { header, body } = parseBlob(blob);
  if (header.v !== 1) throw new Error(`unknown version ${header.v}`);
  const opened = [];
  for (const key of keys) {
    try {
      opened.push(await openFor(header, body, key));
    } catch (e) {
      opened.push({ ok: false, error: String(e && e.message ? e.message : e) });
    }
  }
  process.stdout.write(JSON.stringify({ header, opened }) + '\n');
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : String(e));
  process.exit(1);
});
