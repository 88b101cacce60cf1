export function openSourceJson(): string
