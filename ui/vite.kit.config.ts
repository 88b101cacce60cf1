// Builds the harness's component page (tests/browser/kit-page) into dist-kit/:
// the page's real store and shared components, mounted one scene at a time,
// for browser tests of pieces that no screen shows yet.
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import { readFileSync } from 'node:fs'
import { defineConfig, type Plugin } from 'vite'
import { openSourceJson } from './scripts/open-source.mjs'

const root = dirname(fileURLToPath(import.meta.url))

// The Settings scene reads the version and the links as the real page does, and
// the changelog and the open-source list from where the real page finds them.
function pageConfig(): Plugin {
  const read = (name: string) => JSON.parse(readFileSync(resolve(root, '../config', name), 'utf8'))
  const config = JSON.stringify({ appVersion: read('context.json').version, links: read('capability.json').links })
  return {
    name: 'dorvane-kit-config',
    transformIndexHtml: (html) => html.replace('</head>', `  <meta name="dorvane:config" content='${config.replace(/'/g, '&#39;')}'>\n  </head>`),
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'assets/open-source.json', source: openSourceJson() })
    },
  }
}

export default defineConfig({
  root: resolve(root, 'tests/browser/kit-page'),
  plugins: [vue(), tailwindcss(), pageConfig()],
  publicDir: resolve(root, 'public'),
  define: {
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
  },
  build: {
    outDir: resolve(root, 'dist-kit'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
})
