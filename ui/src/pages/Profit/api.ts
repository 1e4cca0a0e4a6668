import { invoke } from '../../lib/command';

export interface FormulaVersion {
  version: number;
  name: string;
  /** The stored JSON text of the definition. */
  definition: string;
  isActive: boolean;
}

export interface ProfitInput {
  revenue: number;
  components: Record<string, number>;
}

export interface ProfitBreakdown {
  revenue: number;
  totalDeduct: number;
  totalAddBack: number;
  netProfit: number;
  profitMargin: number;
  formulaVersion: number;
}

export const profitApi = {
  getActiveFormula: () => invoke<FormulaVersion>('get_active_formula'),
  compute: (input: ProfitInput) => invoke<ProfitBreakdown>('compute_profit', { input }),
};
