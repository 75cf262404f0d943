// A static server of the site on 127.0.0.1, for the browser test and scripts/web.sh --serve.
// Files go out gzipped where the browser takes it, as a web host would send them.
import { createServer } from "node:http";
import { readdir, readFile, stat } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { gzipSync } from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".svg": "image/svg+xml", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

/** Serves `root` on 127.0.0.1:`port` (0: any free port); resolves to the server once it listens.
 *  Each file is read and gzipped once, before the server listens, as a host keeps them, so that
 *  no request waits for it; a file that changed since is read again. */
export async function serve(root, port = 0) {
  const files = new Map();  // path -> { mtimeMs, size, body, zipped }
  async function load(file) {
    const info = await stat(file);
    if (!info.isFile()) throw new Error("not a file");
    const known = files.get(file);
    if (known && known.mtimeMs === info.mtimeMs && known.size === info.size) return known;
    const body = await readFile(file);
    const entry = { mtimeMs: info.mtimeMs, size: info.size, body, zipped: gzipSync(body, { level: 9 }) };
    files.set(file, entry);
    return entry;
  }
  for (const name of await readdir(root)) {
    try {
      await load(normalize(join(root, name)));
    } catch {
      // A folder: nothing of the site.
    }
  }
  const server = createServer(async (req, res) => {
    try {
      let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (!file.startsWith(normalize(root))) throw new Error("outside");
      const entry = await load(file);
      const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream",
                        "Cache-Control": "no-cache" };
      let body = entry.body;
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        body = entry.zipped;
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
    }
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return server;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, port] = process.argv.slice(2);
  const server = await serve(root, Number(port || 8080));
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/`);
}
