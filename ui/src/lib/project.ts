// The project's own addresses and names. The program's identifier
// (com.brenmoor.velstrand) names the domain the project owns; pages link
// nowhere else for the project, and to no third-party account.

export const PROJECT_AUTHOR = '渡鹭师';

const SITE = 'https://brenmoor.com';

export const PROJECT_LINKS = {
  /** The author's site, with their other work. */
  site: `${SITE}/`,
  /** This program's own page. */
  home: `${SITE}/velstrand/`,
} as const;
