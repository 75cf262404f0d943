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
 *  The files are gzipped first, as a host keeps them, so that no request waits for it. */
export async function serve(root, port = 0) {
  const zipped = new Map();
  for (const name of await readdir(root)) {
    const file = normalize(join(root, name));
    const info = await stat(file);
    if (info.isFile()) zipped.set(file + ":" + info.mtimeMs, gzipSync(await readFile(file), { level: 9 }));
  }
  const server = createServer(async (req, res) => {
    try {
      let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (!file.startsWith(normalize(root))) throw new Error("outside");
      const info = await stat(file);
      let body = await readFile(file);
      const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream",
                        "Cache-Control": "no-cache" };
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        const key = file + ":" + info.mtimeMs;
        if (!zipped.has(key)) zipped.set(key, gzipSync(body, { level: 9 }));
        body = zipped.get(key);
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
