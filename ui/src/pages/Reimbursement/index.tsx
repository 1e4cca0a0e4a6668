// Placeholder until the page is built: the route shows an empty content area.
export default function ReimbursementPage() {
  return null;
}
