// Entry of the page: until the interface lands it only names the product.
const root = document.getElementById('app');
if (root) root.textContent = 'Tarnwick';
export async function loadCore() {
  return import('../shell/core');
}
