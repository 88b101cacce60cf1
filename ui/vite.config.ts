/// <reference types="vitest/config" />
import { readFileSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import { defineConfig, type Plugin } from 'vite'
import { openSourceJson } from './scripts/open-source.mjs'

const root = dirname(fileURLToPath(import.meta.url))
// The release name lives in the application context, beside the window's other settings.
const appContext = JSON.parse(readFileSync(join(root, '../config/context.json'), 'utf8')) as { version: string }
// The only outside addresses the shell opens; the page names them from this list.
const capability = JSON.parse(readFileSync(join(root, '../config/capability.json'), 'utf8')) as {
  links: Record<string, string>
}

// The shell's on-demand modules; the entry page hints each of them.
const shellModules = ['core', 'event', 'window', 'opener']
const shellDir = resolve(root, 'src/shell')

const fontLicences: Record<string, string> = {
  'licences/figtree.txt': 'node_modules/@fontsource-variable/figtree/LICENSE',
  'licences/geist-mono.txt': 'node_modules/@fontsource-variable/geist-mono/LICENSE',
}

function escapeAttr(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/'/g, '&#39;')
}

// Lays out the built entry page in a fixed order (the bundler's own placement
// puts the module script ahead of the stylesheet), adds the prefetch hints and
// the public configuration, and writes the fallback copies of the entry page.
// Everything stays in files: the page carries no inline script.
function entryPage(): Plugin {
  return {
    name: 'dorvane-entry-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle ?? {}
        const chunks = Object.values(bundle).filter((o) => o.type === 'chunk')
        const entry = chunks.find((c) => c.isEntry)
        if (!entry) throw new Error('no entry chunk in the bundle')
        const css = [...(entry.viteMetadata?.importedCss ?? [])]
        const hints = shellModules.map((name) => {
          const id = join(shellDir, `${name}.ts`)
          const chunk = chunks.find((c) => c.facadeModuleId === id)
          if (!chunk) throw new Error(`shell module ${name} was not built as a chunk of its own`)
          return `<link rel="prefetch" as="script" crossorigin href="/${chunk.fileName}">`
        })
        const config = JSON.stringify({ appVersion: appContext.version, links: capability.links })

        // Drop what the bundler injected, then put it back where the page wants it.
        let out = html
          .replace(/\s*<script type="module"[^>]*><\/script>/g, '')
          .replace(/\s*<link rel="(stylesheet|modulepreload)"[^>]*>/g, '')
        const appearance = '<script src="/appearance.js"></script>'
        if (!out.includes(appearance)) throw new Error('entry page lacks the appearance script')
        const head = [
          appearance,
          ...css.map((f) => `<link rel="stylesheet" crossorigin href="/${f}">`),
          `<script type="module" crossorigin src="/${entry.fileName}"></script>`,
        ]
        out = out.replace(appearance, head.join('\n    '))
        out = out.replace(
          '</head>',
          `  ${hints.join('\n    ')}\n    <meta name="dorvane:config" content='${escapeAttr(config)}'>\n  </head>`,
        )
        return out
      },
    },
    generateBundle() {
      for (const [fileName, from] of Object.entries(fontLicences)) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(join(root, from)) })
      }
    },
    writeBundle(options) {
      const dir = options.dir ?? join(root, 'dist')
      const page = readFileSync(join(dir, 'index.html'))
      for (const copy of ['404.html', '200.html']) writeFileSync(join(dir, copy), page)
    },
  }
}

// The open-source list, written with the build from the dependencies it was made with.
function openSourceList(): Plugin {
  return {
    name: 'dorvane-open-source',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'assets/open-source.json', source: openSourceJson() })
    },
  }
}

export default defineConfig({
  plugins: [vue(), tailwindcss(), entryPage(), openSourceList()],
  define: {
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // Fonts stay files of their own: the asset table lists them by path.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // No content hashes: the page is embedded and loaded once, so names that
        // change only when the code's shape changes keep the asset table steady.
        entryFileNames: 'assets/app.js',
        chunkFileNames: (chunk) =>
          chunk.facadeModuleId?.startsWith(shellDir + '/') ? 'assets/shell-[name].js' : 'assets/[name].js',
        assetFileNames: (asset) =>
          asset.names.some((n) => n.endsWith('.css')) ? 'assets/app.css' : 'assets/[name][extname]',
      },
    },
  },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
  },
})
