// Reads WARC files (.warc.gz, one gzip member a record) on its own, record by record, and checks
// every record: the block and payload digests recomputed, the warcinfo record first and named
// by every other record, each request joined to its response. Secrets given with --secret must
// occur nowhere in the decompressed files.
//
// Prints for each file "file NAME records N partial 0|1", then a line "problem: ..." for each
// fault and "secret: ..." for each secret found.
import crypto from 'node:crypto';
import fs from 'node:fs';
import zlib from 'node:zlib';

const secrets = [];
const files = [];
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--secret') secrets.push(process.argv[++i]);
  else files.push(process.argv[i]);
}

function base32(bytes) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let out = '';
  let buffer = 0;
  let bits = 0;
  for (const b of bytes) {
    buffer = ((buffer << 8) | b) & 0xffff;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(buffer << (5 - bits)) & 31];
  return out;
}
const sha1 = (b) => 'sha1:' + base32(crypto.createHash('sha1').update(b).digest());

// Everything that decompresses, and the error that ended it (a file cut in a member).
function gunzip(file) {
  return new Promise((resolve) => {
    const chunks = [];
    const g = zlib.createGunzip();
    g.on('data', (c) => chunks.push(c));
    g.on('error', (e) => resolve({ data: Buffer.concat(chunks), error: e.message }));
    g.on('end', () => resolve({ data: Buffer.concat(chunks), error: null }));
    fs.createReadStream(file).pipe(g);
  });
}

for (const file of files) {
  const { data, error } = await gunzip(file);
  const problems = [];
  const records = [];
  let pos = 0;
  let partial = error !== null;
  while (pos < data.length) {
    const end = data.indexOf('\r\n\r\n', pos);
    if (end < 0) { partial = true; break; }
    const lines = data.subarray(pos, end).toString('latin1').split('\r\n');
    if (lines[0] !== 'WARC/1.1') { problems.push(`record at ${pos} does not begin with WARC/1.1`); break; }
    const h = {};
    for (const l of lines.slice(1)) {
      const c = l.indexOf(':');
      h[l.slice(0, c).toLowerCase()] = l.slice(c + 1).trim();
    }
    const length = Number(h['content-length']);
    const blockEnd = end + 4 + length;
    if (blockEnd + 4 > data.length) { partial = true; break; }
    const block = data.subarray(end + 4, blockEnd);
    if (data.subarray(blockEnd, blockEnd + 4).toString() !== '\r\n\r\n')
      problems.push(`${h['warc-record-id']}: no blank lines after the block`);
    const r = { h, block };
    records.push(r);
    pos = blockEnd + 4;
    const type = h['warc-type'];
    if (type !== 'warcinfo' && sha1(block) !== h['warc-block-digest'])
      problems.push(`${h['warc-target-uri']}: block digest ${h['warc-block-digest']} is not ${sha1(block)}`);
    if (type === 'response') {
      const split = block.indexOf('\r\n\r\n');
      const payload = split < 0 ? Buffer.alloc(0) : block.subarray(split + 4);
      if (sha1(payload) !== h['warc-payload-digest'])
        problems.push(`${h['warc-target-uri']}: payload digest ${h['warc-payload-digest']} is not ${sha1(payload)}`);
      if (!h['warc-date'] || !/\.\d{6}Z$/.test(h['warc-date']))
        problems.push(`${h['warc-target-uri']}: WARC-Date ${h['warc-date']} without microseconds`);
      if (!h['warc-ip-address']) problems.push(`${h['warc-target-uri']}: no WARC-IP-Address`);
    }
  }
  if (records.length === 0) {
    // A run killed while it wrote its first record leaves a file cut before any record ends:
    // recognisably incomplete, which the next start removes.
    if (!partial) problems.push('the file holds no record');
  } else if (records[0].h['warc-type'] !== 'warcinfo') {
    problems.push('the first record is no warcinfo');
  } else {
    const info = records[0].h['warc-record-id'];
    const byId = new Map(records.map((r) => [r.h['warc-record-id'], r]));
    for (const r of records.slice(1)) {
      if (r.h['warc-warcinfo-id'] !== info) problems.push(`${r.h['warc-record-id']}: names another warcinfo`);
      const other = byId.get(r.h['warc-concurrent-to']);
      // The last request of a cut file may have lost its response.
      if (!other && !(partial && r === records[records.length - 1] && r.h['warc-type'] === 'request'))
        problems.push(`${r.h['warc-target-uri']}: ${r.h['warc-type']} without its partner`);
      else if (other && other.h['warc-concurrent-to'] !== r.h['warc-record-id'])
        problems.push(`${r.h['warc-target-uri']}: partners do not name each other`);
    }
  }
  console.log(`file ${file} records ${records.length} partial ${partial ? 1 : 0}`);
  for (const p of problems) console.log(`problem: ${p}`);
  for (const s of secrets) {
    if (s.length > 0 && data.indexOf(s) >= 0) console.log(`secret: ${s} in ${file}`);
  }
}
